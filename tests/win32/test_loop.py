# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The loop toggle under Wine: one-second pieces at the frequency in the
box, joined, and the last one let to end when the toggle is released."""

import tones
from desktop import SAMPLE_RATE, wait_for
from winscenario import WindowsScenario
from program import send_close_request
from wine import MESSAGE_TITLE, SETTLE_S, TIMEOUT

PIECE_MS = 1000
# Between two pieces the window only goes back to its next tick; the
# Windows output follows each tone with 20 ms of silence (Wine holds back
# the end of a period), and Wine's timer is late by tens of milliseconds
# on a loaded machine: still far under what a listener takes for a pause.
MAX_GAP_MS = 100


class LoopTest(WindowsScenario):
    def test_pieces_follow_the_box_and_stop_after_the_current_one(self):
        program = self.start_program()
        # While a piece sounds the window answers nothing, the probe's
        # questions included: this scenario times itself by what it hears.
        start = program.mark()
        program.click("chkboucle")

        # While the first piece sounds the user types a 0 after 440; the
        # window takes it once the piece has ended.
        program.wait_onsets(start, 1)
        program.click("txtFreq")
        program.key("End")
        program.type("0")

        # Released in the middle of the third piece.
        third = program.wait_onsets(start, 4)
        program.recording.wait_until(third + SAMPLE_RATE // 2)
        off = program.recording.position()
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)
        program.silent_for(off, 2.0)

        heard = tones.find_tones(program.recording.samples(start, off + 2 * SAMPLE_RATE),
                                 SAMPLE_RATE)
        # The digit's own conversion sounds between the first two pieces.
        self.assertTones(heard, [(440, PIECE_MS), (4400, 200), (4400, PIECE_MS),
                                 (4400, PIECE_MS)])
        gap = heard[3].start_ms - heard[2].end_ms
        self.assertLess(gap, MAX_GAP_MS, tones.describe(heard))
        self.assertLess(heard[3].start, off - start, "a piece began after the release")
        self.assertEqual(program.panel()["txtFreq"], "4400")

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

    def test_the_message_box_takes_its_keys_while_the_loop_plays(self):
        program = self.start_program()
        start = program.mark()
        program.click("chkboucle")
        program.wait_onsets(start, 1)
        # A letter after 440, taken between two pieces: the box opens, and
        # the loop's ticks go on inside it.
        program.click("txtFreq")
        program.key("End")
        program.type("a")
        box = wait_for(lambda: program.x_windows(MESSAGE_TITLE), TIMEOUT, "the message box")[0]
        program.wait_focus(box)
        program.key("Return")
        wait_for(lambda: program.ask("window")["box"] is None, TIMEOUT, "the box to close")
        program.wait_focus(program.window)
        program.key("BackSpace")
        program.wait_panel(txtFreq="440")
        # The loop sounds again from the text that converts.
        again = program.mark()
        program.wait_onsets(again, 1)
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)

    def test_a_close_during_a_piece_ends_the_program_after_it(self):
        program = self.start_program()
        start = program.mark()
        program.click("chkboucle")
        program.wait_onsets(start, 1)
        # The window manager's close, as its close button sends it.
        send_close_request(program.desktop.display, program.window)
        self.assertEqual(program.child.process.wait(TIMEOUT), 0)
        end = program.recording.record_for(SETTLE_S)
        heard = tones.find_tones(program.recording.samples(start, end), SAMPLE_RATE)
        # The piece under way sounds to its end; none follows it.
        self.assertTones(heard, [(440, PIECE_MS)], "closed during the first piece")
