# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The loop toggle under Wine: one tone, continuous through its one-second
pieces, at the frequency in the box, and the last piece let to end when the
toggle is released."""

import tones
from desktop import SAMPLE_RATE, wait_for
from scenario import LOOP_LONGER_MS
from winscenario import WindowsScenario
from program import send_close_request
from wine import MESSAGE_TITLE, SETTLE_S, TIMEOUT

PIECE_MS = 1000
# A piece joins the one before once the window has gone back to its next
# tick; Wine's timer is late by tens of milliseconds on a loaded machine.
JOIN_LATE_MS = 60
# The fade-out begins this soon after where the last piece ends.
END_WITHIN_MS = 20


class LoopTest(WindowsScenario):
    def test_pieces_follow_the_box_and_stop_after_the_current_one(self):
        program = self.start_program()
        # While a piece sounds the window answers nothing, the probe's
        # questions included: this scenario times itself by what it hears.
        start = program.mark()
        program.click("chkboucle")

        # While the first piece sounds the user types a 0 after 440; the
        # window takes it once the piece has ended.
        onset = program.wait_onsets(start, 1)
        program.click("txtFreq")
        program.key("End")
        program.type("0")

        # Released in the middle of the third piece.
        program.recording.wait_until(onset + SAMPLE_RATE * 29 // 10)
        off = program.recording.position()
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)
        program.silent_for(off, 2.0)

        samples = program.recording.samples(start, off + 2 * SAMPLE_RATE)
        heard = tones.find_tones(samples, SAMPLE_RATE)
        self.assertEqual(len(heard), 1, "one tone, not pieces: %s" % tones.describe(heard))
        loop = heard[0]
        self.assertFalse(loop.cut, tones.describe(heard))
        # The digit's own conversion sounds between the first two pieces, at
        # the new pitch, and the pieces after it keep that pitch.
        parts = tones.find_pitches(samples, loop)
        self.assertPitches(parts,
                           [(440, PIECE_MS, PIECE_MS + JOIN_LATE_MS),
                            (4400, 200 + 2 * PIECE_MS, 200 + 2 * PIECE_MS + 3 * JOIN_LATE_MS)])
        # The piece under way at the release ends, and no other follows.
        released_ms = (off - start) * 1000.0 / SAMPLE_RATE
        self.assertGreater(loop.end_ms, released_ms, tones.describe(heard))
        self.assertLess(loop.end_ms - loop.start_ms,
                        200 + 3 * PIECE_MS + 3 * JOIN_LATE_MS + END_WITHIN_MS + 5,
                        "a piece after the release: %s" % tones.describe(heard))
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
        # The piece under way ends with the loop's fade-out.
        self.assertTones(tones.find_tones(program.recording.samples(start, quiet), SAMPLE_RATE),
                         [(440, PIECE_MS)], "emptied during the first piece",
                         longer_ms=LOOP_LONGER_MS)
        self.assertSilent(program.silent_for(quiet, 1.5), "the loop on an empty box")
        self.assertIsNone(program.ask("window")["box"], "a message")

        typed = program.mark()
        program.type("9")
        # The digit's conversion, then the loop again from the next tick,
        # fading in as a tone does.
        again = program.wait_onsets(typed, 2)
        program.recording.wait_until(again + SAMPLE_RATE * 5 // 4)
        program.click("chkboucle")
        program.wait_panel(chkboucle=False, txtFreq="9")
        heard = program.tones_since(typed)
        self.assertEqual(len(heard), 2, tones.describe(heard))
        self.assertTones(heard[:1], [(9, 200)])
        self.assertAlmostEqual(heard[1].frequency, 9, delta=1.0, msg=tones.describe(heard))
        self.assertGreaterEqual(heard[1].duration_ms, 2 * PIECE_MS, tones.describe(heard))
        self.assertLess(heard[1].duration_ms, 2 * PIECE_MS + 2 * JOIN_LATE_MS + END_WITHIN_MS,
                        tones.describe(heard))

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
        self.assertTones(heard, [(440, PIECE_MS)], "closed during the first piece",
                         longer_ms=LOOP_LONGER_MS)
