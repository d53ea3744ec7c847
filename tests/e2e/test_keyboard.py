# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The keyboard alone: the Tab order, and Enter and Escape pressing nothing."""

import unittest

from desktop import wait_for
from program import CONTROLS, PRESETS, TIMEOUT, TITLE
from scenario import Scenario

# The design's Tab order up to the presets, without the labels, which never
# take the focus.
TAB_ORDER = [control.name for control in CONTROLS
             if control.kind not in ("Label", "PresetButton")]


class KeyboardTest(Scenario):
    def press_and_follow_focus(self, key):
        """Presses a key that moves the focus; returns where it went."""
        before = self.program.focused_control()
        self.program.key(key)

        def moved():
            now = self.program.focused_control()
            return now if now != before else None

        return wait_for(moved, TIMEOUT, "the focus to leave %s" % before)

    def test_tab_goes_round_the_controls_in_order(self):
        program = self.program
        self.assertEqual(program.focused_control(), "txtNote")
        seen = []
        while len(seen) < 2 * len(PRESETS) + len(TAB_ORDER):
            seen.append(self.press_and_follow_focus("Tab"))
            if seen[-1] == "txtNote":
                break
        # The labels never take the focus; the presets are one stop or several,
        # in their order, and then the focus is back in the note box.
        self.assertEqual(seen[:len(TAB_ORDER) - 1], TAB_ORDER[1:], seen)
        group = seen[len(TAB_ORDER) - 1:-1]
        self.assertTrue(group and group == sorted(group) and set(group) <= set(PRESETS), seen)
        self.assertEqual(seen[-1], "txtNote", seen)

    def test_enter_and_escape_press_nothing_wherever_the_focus_is(self):
        program = self.program
        before = program.panel()
        start = program.mark()
        stops = [program.focused_control()]
        for _ in TAB_ORDER:
            program.key("Return", "KP_Enter", "Escape")
            stops.append(self.press_and_follow_focus("Tab"))
        program.key("Return", "KP_Enter", "Escape")
        self.assertEqual(stops[:len(TAB_ORDER)], TAB_ORDER)
        self.assertIn(stops[-1], PRESETS)

        self.assertSilent(program.tones_since(start), "Enter and Escape")
        self.assertEqual(program.panel(), before)
        self.assertEqual(len(program.windows(TITLE)), 1, "the window is still open")

        # The keys did reach the buttons that ignored them: the space bar
        # presses the loudspeaker.
        while program.focused_control() != "cmdBeep":
            self.press_and_follow_focus("shift+Tab")
        start = program.mark()
        program.key("space")
        self.assertTones(program.tones_since(start), [(440, 200)], "space on the loudspeaker")

