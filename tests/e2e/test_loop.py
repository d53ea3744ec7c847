# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The loop toggle: one-second pieces at the frequency in the box."""

import unittest

from desktop import SAMPLE_RATE
import tones
from scenario import Scenario

PIECE_MS = 1000
APP_ID = "io.github.diapason.Diapason"
# Between two pieces the window only goes back to its next tick: a short
# gap, far under what a listener takes for a pause.
MAX_GAP_MS = 50


class LoopTest(Scenario):
    def test_pieces_follow_the_box_and_stop_after_the_current_one(self):
        program = self.program
        # While a piece sounds the window answers nothing, a screen reader's
        # questions included: each one waits for the gap after the piece. So
        # this scenario times itself by what it hears, and asks the window
        # only where a piece's wait is part of the plan.
        start = program.mark()
        program.click("chkboucle")

        # While the first piece sounds, the user types a 0 after 440; the
        # window takes it once the piece has ended.
        program.wait_onsets(start, 1)
        program.click_at(150, 25)
        program.key("End")
        program.type("0")

        # Asked during the second piece, answered before the third.
        program.wait_onsets(start, 3)
        self.assertTrue(program.checked("chkboucle"), "the toggle reports it is on")

        # Released in the middle of the third piece.
        third = program.wait_onsets(start, 4)
        program.recording.wait_until(third + SAMPLE_RATE // 2)
        off = program.recording.position()
        program.click("chkboucle")
        # Asked during the piece too, the question may come before the click.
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
        second = program.wait_onsets(typed, 3)
        program.recording.wait_until(second + SAMPLE_RATE // 4)
        program.click("chkboucle")
        program.wait_panel(chkboucle=False, txtFreq="9")
        # The digit's conversion, then the loop again from the next tick.
        self.assertTones(program.tones_since(typed), [(9, 200), (9, PIECE_MS), (9, PIECE_MS)])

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
