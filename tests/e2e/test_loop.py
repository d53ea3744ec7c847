# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The loop toggle: one tone, continuous through its one-second pieces, at
the frequency in the box."""

import unittest

from desktop import SAMPLE_RATE
import tones
from scenario import Scenario

PIECE_MS = 1000
APP_ID = "io.github.diapason.Diapason"
# A piece joins the one before once the window has gone back to its next
# tick, so each lasts a little longer than a second in the tone.
JOIN_LATE_MS = 60
# The fade-out begins this soon after where the last piece ends.
END_WITHIN_MS = 20


class LoopTest(Scenario):
    def test_pieces_follow_the_box_and_stop_after_the_current_one(self):
        program = self.program
        # While a piece sounds the window answers nothing, a screen reader's
        # questions included: each one waits for the end of the piece. So
        # this scenario times itself by what it hears, and asks the window
        # only where a piece's wait is part of the plan.
        start = program.mark()
        program.click("chkboucle")

        # While the first piece sounds, the user types a 0 after 440; the
        # window takes it once the piece has ended.
        onset = program.wait_onsets(start, 1)
        program.click_at(150, 25)
        program.key("End")
        program.type("0")

        # Asked during the second piece (after the digit's 200 ms tone),
        # answered before the third.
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
                            (4400, 200 + 2 * PIECE_MS, 200 + 2 * PIECE_MS + 3 * JOIN_LATE_MS)])
        # The piece under way at the release ends, and no other follows.
        released_ms = (off - start) * 1000.0 / SAMPLE_RATE
        self.assertGreater(loop.end_ms, released_ms, tones.describe(heard))
        self.assertLess(loop.end_ms - loop.start_ms,
                        200 + 3 * PIECE_MS + 3 * JOIN_LATE_MS + END_WITHIN_MS + 5,
                        "a piece after the release: %s" % tones.describe(heard))
        self.assertEqual(program.text("txtFreq"), "4400")

    def test_an_empty_box_silences_the_loop_until_a_number_is_typed(self):
        program = self.program
        start = program.mark()
        program.click("chkboucle")
        program.wait_onsets(start, 1)
        # Emptied during the first piece.
        program.select_all_in("txtFreq")
        program.key("BackSpace")
        program.wait_panel(txtFreq="")
        quiet = program.mark()
        self.assertSilent(program.silent_for(quiet, 1.5), "the loop on an empty box")
        self.assertEqual(program.dialogs(), [], "a message")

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

    def test_the_stream_says_who_it_is_while_a_piece_plays(self):
        program = self.program
        start = program.mark()
        program.click("chkboucle")
        program.wait_onsets(start, 1)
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
