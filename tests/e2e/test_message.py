# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A letter in the frequency box: the one message the user can meet, on
both windows."""

import subprocess

from desktop import wait_for
from driver import MESSAGE_TITLE
from scenario import BOTH, TONE_MS, Scenario


def _x_properties(program, window, *names):
    out = subprocess.run(["xprop", "-id", str(window)] + list(names),
                         env=program.desktop.environment(), capture_output=True,
                         timeout=program.TIMEOUT).stdout.decode()
    return dict(line.split(" = ", 1) if " = " in line else (line.split(":", 1)[0], line)
                for line in out.splitlines())


class MessageTest(Scenario):
    window_kinds = BOTH

    def test_a_letter_shows_one_modal_box_and_changes_nothing(self):
        program = self.program
        program.select_all_in("txtFreq")
        program.type("44")
        before = program.wait_panel(txtFreq="44", txtNote="F1", labelNote="(44 Hz)")

        start = program.mark()
        program.type("a")
        boxes = wait_for(lambda: program.windows(MESSAGE_TITLE), program.TIMEOUT,
                         "the message box")
        self.assertEqual(len(boxes), 1, "one box")
        properties = _x_properties(program, boxes[0], "_NET_WM_NAME", "_NET_WM_STATE",
                                   "WM_TRANSIENT_FOR")
        self.assertEqual(properties["_NET_WM_NAME(UTF8_STRING)"], '"%s"' % MESSAGE_TITLE)
        if self.kind.box_modal_on_x:
            self.assertIn("_NET_WM_STATE_MODAL", properties["_NET_WM_STATE(ATOM)"])
        self.assertIn("0x%x" % program.window, properties["WM_TRANSIENT_FOR(WINDOW)"])
        # The text and one OK button, nothing else: no icon.
        box = wait_for(program.message_box, program.TIMEOUT, "the box in the window")
        self.assertEqual(box, {"title": MESSAGE_TITLE, "texts": ["Nombre erroné"],
                               "buttons": ["OK"]})

        # The window beneath takes no input while the box is open: a click
        # on a string there, at the window's edge, beside the box, not on it.
        left, top, width, height = program.geometry(boxes[0])
        x, y = program.centre("optNote5")
        x, y = x + program.geometry()[0], y + program.geometry()[1]
        self.assertFalse(left <= x < left + width and top <= y < top + height,
                         "the string is under the box")
        program.click("optNote5")
        program.keyboard_to_box(boxes[0])
        program.key("Return")
        wait_for(lambda: not program.windows(MESSAGE_TITLE), program.TIMEOUT, "the box to close")

        self.assertSilent(program.tones_since(start), "the letter, and a click under the box,")
        self.assertEqual(program.windows(MESSAGE_TITLE), [], "a second box")
        self.assertIsNone(program.message_box(), "a second box")
        self.assertEqual(program.panel(), dict(before, txtFreq="44a"))

        # Live conversion is still on.
        start = program.mark()
        program.keyboard_to_window()
        program.key("BackSpace")
        program.wait_panel(txtFreq="44")
        program.type("0")
        program.wait_panel(txtFreq="440", txtNote="A4", labelNote="(440 Hz)")
        self.assertTones(program.tones_since(start), [(44, TONE_MS), (440, TONE_MS)])
