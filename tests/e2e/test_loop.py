# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The loop toggle: one tone, continuous through its one-second pieces, at
the frequency in the box, on both windows; and who the Qt window's stream
says it is."""

from desktop import SAMPLE_RATE, wait_for
from driver import MESSAGE_TITLE
import tones
from scenario import BOTH, LOOP_LONGER_MS, PIECE_MS, TONE_MS, Scenario

APP_ID = "io.github.diapason.Diapason"
# A piece joins the one before once the window has gone back to its next
# tick, so each lasts a little longer than a second in the tone; Wine's
# timer is late by tens of milliseconds on a loaded machine.
JOIN_LATE_MS = 60
# The fade-out begins this soon after where the last piece ends.
END_WITHIN_MS = 20


class LoopTest(Scenario):
    window_kinds = BOTH

    def test_pieces_follow_the_box_and_stop_after_the_current_one(self):
        program = self.program
        # While a piece sounds the window answers questions, a screen
        # reader's or the probe's, but takes what is done to it only once the
        # piece has ended. This scenario times itself by what it hears.
        start = program.mark()
        program.click("chkboucle")

        # While the first piece sounds, the user types a 0 after 440; the
        # window takes it once the piece has ended.
        onset = program.wait_onsets(start, 1)
        program.click("txtFreq")
        program.key("End")
        program.type("0")

        # Asked during the second piece (after the digit's tone).
        program.recording.wait_until(onset + SAMPLE_RATE * 3 // 2)
        self.assertTrue(program.checked("chkboucle"), "the toggle reports it is on")

        # Released in the middle of the third piece.
        program.recording.wait_until(onset + SAMPLE_RATE * 29 // 10)
        off = program.recording.position()
        program.click("chkboucle")
        # Asked during the piece too, the question may come before the click.
        program.wait_panel(chkboucle=False)
        program.silent_for(off, 2.0)

        samples = program.recording.samples(start, off + 2 * SAMPLE_RATE)
        heard = tones.find_tones(samples, SAMPLE_RATE)
        self.assertEqual(len(heard), 1, "one tone, not pieces: %s" % tones.describe(heard))
        loop = heard[0]
        self.assertFalse(loop.cut, tones.describe(heard))
        # The digit's own conversion sounds between the first two pieces, at
        # the new pitch, and the pieces after it keep that pitch.
        self.assertPitches(tones.find_pitches(samples, loop),
                           [(440, PIECE_MS, PIECE_MS + JOIN_LATE_MS),
                            (4400, TONE_MS + 2 * PIECE_MS,
                             TONE_MS + 2 * PIECE_MS + 3 * JOIN_LATE_MS)])
        # The piece under way at the release ends, and no other follows.
        released_ms = (off - start) * 1000.0 / SAMPLE_RATE
        self.assertGreater(loop.end_ms, released_ms, tones.describe(heard))
        self.assertLess(loop.end_ms - loop.start_ms,
                        TONE_MS + 3 * PIECE_MS + 3 * JOIN_LATE_MS + END_WITHIN_MS + 5,
                        "a piece after the release: %s" % tones.describe(heard))
        self.assertFadesOut(samples, loop, "the loop released")
        self.assertEqual(program.text("txtFreq"), "4400")

    def test_an_empty_box_silences_the_loop_until_a_number_is_typed(self):
        program = self.program
        start, _ = program.start_loop()
        # Emptied during the first piece.
        program.select_all_in("txtFreq")
        program.key("BackSpace")
        program.wait_panel(txtFreq="")
        quiet = program.mark()
        # The piece under way ends with the loop's fade-out.
        self.assertTones(tones.find_tones(program.recording.samples(start, quiet), SAMPLE_RATE),
                         [(440, PIECE_MS)], "emptied during the first piece",
                         longer_ms=LOOP_LONGER_MS)
        self.assertSilent(program.silent_for(quiet, 1.5), "the loop on an empty box")
        self.assertIsNone(program.message_box(), "a message")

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
        self.assertTones(heard[:1], [(9, TONE_MS)])
        self.assertAlmostEqual(heard[1].frequency, 9, delta=1.0, msg=tones.describe(heard))
        self.assertGreaterEqual(heard[1].duration_ms, 2 * PIECE_MS, tones.describe(heard))
        self.assertLess(heard[1].duration_ms, 2 * PIECE_MS + 2 * JOIN_LATE_MS + END_WITHIN_MS,
                        tones.describe(heard))

    def test_the_message_box_takes_its_keys_while_the_loop_plays(self):
        program = self.program
        start, _ = program.start_loop()
        # A letter after 440, taken between two pieces: the box opens, and
        # the loop's ticks go on inside it.
        program.click("txtFreq")
        program.key("End")
        program.type("a")
        box = wait_for(lambda: program.windows(MESSAGE_TITLE), program.TIMEOUT,
                       "the message box")[0]
        program.keyboard_to_box(box)
        program.key("Return")
        wait_for(lambda: program.message_box() is None, program.TIMEOUT, "the box to close")
        program.keyboard_to_window()
        program.key("BackSpace")
        program.wait_panel(txtFreq="440")
        # The loop sounds again from the text that converts.
        again = program.recording.position()
        self.assertTrue(program.silent_for(again, 1.5), "the loop again after the box")
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)


class StreamTest(Scenario):
    def test_the_stream_says_who_it_is_while_a_piece_plays(self):
        program = self.program
        start, _ = program.start_loop()
        streams = program.streams()
        self.assertEqual(len(streams), 1, streams)
        properties = streams[0]["properties"]
        self.assertEqual(properties.get("application.name"), "Diapason", properties)
        self.assertEqual(properties.get("application.id"), APP_ID, properties)
        self.assertEqual(properties.get("application.icon_name"), APP_ID, properties)
        # A musical tone: the role a desktop's policy gives music players.
        self.assertEqual(properties.get("media.role"), "music", properties)
        self.assertEqual(properties.get("media.name"), "Note", properties)
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)
