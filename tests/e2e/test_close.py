# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Closing the window ends the program, also during a loop, whose sound
then ends in a fade-out, on both windows."""

from desktop import SAMPLE_RATE
from driver import TITLE
import tones
from scenario import BOTH, LOOP_LONGER_MS, PIECE_MS, Scenario

# A piece joins the one before once the window has gone back to its next
# tick (test_loop.py).
JOIN_LATE_MS = 60


class CloseTest(Scenario):
    window_kinds = BOTH

    def test_closing_the_window_ends_the_program(self):
        program = self.program
        program.mark()
        program.request_close()
        self.assertEqual(program.wait_exit(), 0)

    def test_a_close_during_a_loop_ends_the_program_after_the_piece_faded_out(self):
        table = [
            # tag, the close after the loop's onset (ms), pieces heard
            ("first piece", 250, 1),
            ("second piece", PIECE_MS + 250, 2),
        ]
        for index, (tag, close_ms, pieces) in enumerate(table):
            with self.subTest(tag):
                program = self.start() if index else self.program
                start, onset = program.start_loop()
                program.recording.wait_until(onset + SAMPLE_RATE * close_ms // 1000)
                program.request_close()
                self.assertEqual(program.wait_exit(), 0)
                self.assertEqual(program.windows(TITLE), [])
                # The piece under way was not cut short, and none followed:
                # the loop fades out.
                end = start + int((pieces * PIECE_MS / 1000 + 1.5) * SAMPLE_RATE)
                program.recording.wait_until(end)
                samples = program.recording.samples(start, end)
                heard = tones.find_tones(samples, SAMPLE_RATE)
                self.assertTones(heard, [(440, pieces * PIECE_MS)], tag,
                                 longer_ms=LOOP_LONGER_MS + (pieces - 1) * JOIN_LATE_MS)
                self.assertFadesOut(samples, heard[0], tag)
