# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The keyboard alone, on both windows: the Tab order, Enter and Escape
pressing nothing, and the space bar and the arrows pressing what has the
focus."""

from desktop import wait_for
from driver import TITLE
from design import PRESETS
from scenario import BOTH, OPENING, TONE_MS, Scenario

# The Tab order up to the presets, without the labels, which never take the
# focus.
TAB_ORDER = ["txtNote", "cmdNoteToFreq", "chkBemol", "txtFreq", "cmdFreqToNote", "cmdBeep",
             "chkboucle"]
# Each string's pitch, as its preset writes it.
STRING_PITCH = {"optNote0": 165, "optNote1": 220, "optNote2": 294, "optNote3": 392,
                "optNote4": 494, "optNote5": 659}


class KeyboardTest(Scenario):
    window_kinds = BOTH

    def press_and_follow_focus(self, key):
        """Presses a key that moves the focus; returns where it went."""
        before = self.program.focused_control()
        self.program.key(key)

        def moved():
            now = self.program.focused_control()
            return now if now != before else None

        return wait_for(moved, self.program.TIMEOUT, "the focus to leave %s" % before)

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
        # Both windows make them one stop: the first string, none pressed.
        self.assertEqual(group, ["optNote0"], seen)
        self.assertEqual(seen[-1], "txtNote", seen)

    def test_enter_and_escape_press_nothing_wherever_the_focus_is(self):
        program = self.program
        before = program.panel()
        self.assertEqual(before, OPENING)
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
        self.assertIsNone(program.message_box())
        self.assertEqual(len(program.windows(TITLE)), 1, "the window is still open")

        # The keys did reach the buttons that ignored them: the space bar
        # presses the loudspeaker.
        while program.focused_control() != "cmdBeep":
            self.press_and_follow_focus("shift+Tab")
        start = program.mark()
        program.key("space")
        self.assertTones(program.tones_since(start), [(440, TONE_MS)],
                         "space on the loudspeaker")

    def test_the_keyboard_presses_what_has_the_focus(self):
        # Tab to the loudspeaker, then to the first string.
        table = [
            # keys, focus after them, panel values, tones
            (["Tab"] * 5, "cmdBeep", {}, []),
            (["space"], "cmdBeep", {}, [(440, TONE_MS)]),
            (["Tab", "Tab"], "optNote0", {"preset": None}, []),
            (["space"], "optNote0", {"preset": "optNote0", "txtFreq": "165"},
             [(165, TONE_MS)]),
        ]
        # Among the strings, an arrow moves the focus to a string that it
        # presses as the focus reaches it, as each window's platform moves.
        table += [([key], string, {"preset": string, "txtFreq": str(STRING_PITCH[string])},
                   [(STRING_PITCH[string], TONE_MS)])
                  for key, string in self.kind.string_arrows]
        # Out of the strings, the pressed one stays pressed.
        last = self.kind.string_arrows[-1][1]
        table.append((["Tab"], "txtNote", {"preset": last}, []))
        self.press_each(table)

    def press_each(self, table):
        """Each row's keys pressed in turn: (keys, the focus after them, the
        panel's values, the tones heard)."""
        program = self.program
        for keys, focus, values, heard in table:
            with self.subTest(" ".join(keys)):
                start = program.mark()
                program.key(*keys)
                program.wait_focused(focus)
                program.wait_panel(**values)
                self.assertTones(program.tones_since(start), heard, " ".join(keys))

    def test_an_arrow_with_no_string_pressed_follows_the_platform(self):
        focus, pressed = self.kind.right_from_none
        heard = [(STRING_PITCH[pressed], TONE_MS)] if pressed else []
        table = [
            # keys, focus after them, panel values, tones
            (["Tab"] * 7, "optNote0", {"preset": None}, []),
            (["Right"], focus,
             {"preset": pressed, "txtFreq": str(STRING_PITCH[pressed]) if pressed else "440"},
             heard),
        ]
        self.press_each(table)
