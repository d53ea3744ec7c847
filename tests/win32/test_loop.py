# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The loop toggle under Wine: one-second pieces at the frequency in the
box, joined, and the last one let to end when the toggle is released."""

import tones
from desktop import SAMPLE_RATE
from winscenario import WindowsScenario

PIECE_MS = 1000


class LoopTest(WindowsScenario):
    def test_pieces_follow_the_box_and_stop_after_the_current_one(self):
        program = self.start_program()
        start = program.mark()
        program.click("chkboucle")

        # While the first piece sounds the user types a 0 after 440; the
        # window takes it once the piece has ended.
        program.wait_onsets(start, 1)
        program.click("txtFreq")
        program.key("End")
        program.type("0")

        # Released in the middle of a later piece.
        later = program.wait_onsets(start, 2)
        program.recording.wait_until(later + SAMPLE_RATE * 3 // 2)
        off = program.recording.position()
        program.click("chkboucle")
        program.wait_panel(chkboucle=False, txtFreq="4400")
        program.silent_for(off, 2.0)

        heard = tones.find_tones(program.recording.samples(start, off + 2 * SAMPLE_RATE),
                                 SAMPLE_RATE)
        self.assertGreaterEqual(len(heard), 2, tones.describe(heard))
        # The first piece at 440, then the pieces and the digit's tone at
        # 4400, which the loop joins: one run from the first piece's end
        # on, ending a whole number of pieces and the digit's tone later.
        self.assertAlmostEqual(heard[0].frequency, 440, delta=1.0, msg=tones.describe(heard))
        for tone in heard[1:]:
            self.assertAlmostEqual(tone.frequency, 4400, delta=1.0, msg=tones.describe(heard))
        self.assertLess(heard[-1].start, off - start, "a piece began after the release")

    def test_an_empty_box_silences_the_loop_until_a_number_is_typed(self):
        program = self.start_program()
        start = program.mark()
        program.click("chkboucle")
        program.wait_onsets(start, 1)
        program.select_all_in("txtFreq")
        program.key("BackSpace")
        program.wait_panel(txtFreq="")
        quiet = program.mark()
        self.assertSilent(program.silent_for(quiet, 1.5), "the loop on an empty box")
        self.assertIsNone(program.ask("window")["box"], "a message")
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)
