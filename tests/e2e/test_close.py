# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Closing the window ends the program, also in the middle of a loop piece."""

from desktop import SAMPLE_RATE
from program import TITLE
from scenario import LOOP_LONGER_MS, Scenario


class CloseTest(Scenario):
    def test_closing_the_window_ends_the_program(self):
        program = self.program
        program.mark()
        program.request_close()
        self.assertEqual(program.wait_exit(), 0)

    def test_a_close_during_a_piece_ends_the_program_after_the_piece(self):
        program = self.program
        start = program.mark()
        program.click("chkboucle")
        onset = program.wait_onsets(start, 1)
        program.recording.wait_until(onset + SAMPLE_RATE // 4)
        program.request_close()
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(program.windows(TITLE), [])
        # The piece was not cut short, and none followed: it fades out.
        self.assertTones(program.silent_for(start, 2.5), [(440, 1000)], longer_ms=LOOP_LONGER_MS)
