# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A screen reader's key listener beside the loop, as Orca listens: every key
goes to it first and waits for its answer, which comes after 30 questions
of the window (keylistener.py). During a piece a Tab still moves the focus
during it, and a digit is taken at the piece's end, not after the next.

Whether a key the listener consumes stays out of the boxes depends on the
listener answering within the toolkit's 100 ms (its bridge then says
`keyEventError` on standard error and hands the key on, consumed or not):
on a loaded machine a listener of its own may not, whatever the window
does. That is a time, so bench/answering measures it (docs/performance.md);
here the times the toolkit gave up are only printed."""

import sys

from desktop import SAMPLE_RATE, wait_for
from driver import TITLE
from keylistener import Listener
from program import TIMEOUT
import scenario
from scenario import PIECE_MS, Scenario

# The key the listener consumes: a digit, which a box would otherwise take.
CONSUMED = "7"
# What the toolkit's bridge writes when the listener has not answered in
# time.
GAVE_UP = "keyEventError"
# How much sooner than its end, in the recording, a piece's report may
# bring what waited: the recording lags what has been played by its
# latency, and a report comes once the piece has played.
REPORT_AHEAD_S = 0.25


class ListenerTest(Scenario):
    starts_program = False

    def setUp(self):
        super().setUp()
        self.listener = None
        self.begin()

    def begin(self):
        """A listener, then the program: the toolkit asks at its start
        which events are listened to, and hands its keys to the registry
        only when some are."""
        if self.program is not None:
            self.program.close()
            self.program = None
        if self.listener is not None:
            self.listener.stop()
        self.listener = Listener(scenario.desktop, TITLE, consume=[CONSUMED])
        self.addCleanup(self.listener.stop)
        self.start()
        return self.program

    def report_failure(self):
        super().report_failure()
        if self.listener is not None:
            sys.stderr.write("--- the key listener's output\n%s\n" % self.listener.child.log())

    def loop_in_piece(self, pieces, tenths):
        """The loop pushed in through its accessible action (the focus stays
        where it is); returns once `tenths` of piece number `pieces` + 1 have
        been heard, with the loop's onset."""
        program = self.program
        start = program.recording.position()
        program.activate("chkboucle")
        onset = program.wait_onsets(start, 1)
        program.recording.wait_until(onset + SAMPLE_RATE * (10 * pieces + tenths) // 10)
        return onset

    def answered(self, since, key):
        """The listener's answers to `key` after the first `since`, once it
        has answered both its press and its release."""
        def both():
            lines = [line for line in self.listener.answered()[since:] if line["key"] == key]
            return lines if {line["kind"] for line in lines} == {"press", "release"} else None

        return wait_for(both, TIMEOUT, "the listener's answers to " + key)

    def assertListenedWell(self):
        """Every question of the listener's answered."""
        failed = [(line["key"], line["failed"]) for line in self.listener.answered()
                  if line["failed"]]
        self.assertEqual(failed, [], "questions of the listener's that failed")
        self.assertEqual(self.listener.errors(), [], "the listener's output")
        sys.stderr.write("figure: the toolkit gave up on the listener %d times\n"
                         % self.program.log().count(GAVE_UP))

    def test_a_tab_during_a_piece_moves_the_focus_during_it(self):
        program = self.program
        program.click("txtFreq")
        program.wait_focused("txtFreq")
        onset = self.loop_in_piece(1, 1)
        since = len(self.listener.answered())
        program.key("Tab")
        wait_for(lambda: program.focused_control() == "cmdFreqToNote", TIMEOUT,
                 "the focus on the next control")
        moved = program.recording.position()
        # The piece under way ends two seconds after the onset at the earliest.
        self.assertLess(moved, onset + 2 * SAMPLE_RATE * PIECE_MS // 1000,
                        "the focus moved after the piece")
        self.assertTrue(program.checked("chkboucle"))
        self.assertEqual([line["consumed"] for line in self.answered(since, "Tab")],
                         [False, False])
        self.assertListenedWell()

    def test_a_digit_during_a_piece_is_taken_at_its_end(self):
        program = self.program
        program.click("txtFreq")
        program.key("End")
        onset = self.loop_in_piece(1, 3)
        since = len(self.listener.answered())
        program.type("0")
        piece_end = onset + 2 * SAMPLE_RATE * PIECE_MS // 1000
        seen = set()
        while program.recording.position() < piece_end - int(REPORT_AHEAD_S * SAMPLE_RATE):
            seen.add(program.text("txtFreq"))
        self.assertEqual(seen, {"440"}, "the box during the piece")
        program.wait_panel(txtFreq="4400")
        taken = program.recording.position()
        # At that piece's end, not the next one's.
        self.assertLess(taken, piece_end + SAMPLE_RATE * PIECE_MS // 1000,
                        "the digit taken after the next piece")
        self.assertEqual([line["consumed"] for line in self.answered(since, "0")],
                         [False, False])
        self.assertListenedWell()
