# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A letter in the frequency box: the one message the user can meet."""

import subprocess
import unittest

from gi.repository import Atspi

from program import MESSAGE_TITLE, TIMEOUT, states_of
from desktop import wait_for
from scenario import Scenario


def _x_properties(program, window, *names):
    out = subprocess.run(["xprop", "-id", str(window)] + list(names),
                         env=program.desktop.environment(), capture_output=True,
                         timeout=TIMEOUT).stdout.decode()
    return dict(line.split(" = ", 1) if " = " in line else (line.split(":", 1)[0], line)
                for line in out.splitlines())


def _showing(accessible):
    """The leaves of an accessible tree that are on screen, as (role, name)."""
    found = []
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if Atspi.StateType.SHOWING not in states_of(child):
            continue
        if child.get_child_count() == 0:
            found.append((child.get_role_name(), child.get_name()))
        else:
            found.extend(_showing(child))
    return found


class MessageTest(Scenario):
    def test_a_letter_shows_one_modal_box_and_changes_nothing(self):
        program = self.program
        program.select_all_in("txtFreq")
        program.type("44")
        before = program.wait_panel(txtFreq="44", txtNote="F1", labelNote="(44 Hz)")

        start = program.mark()
        program.type("a")
        boxes = wait_for(lambda: program.windows(MESSAGE_TITLE), TIMEOUT, "the message box")
        self.assertEqual(len(boxes), 1, "one box")
        properties = _x_properties(program, boxes[0], "_NET_WM_NAME", "_NET_WM_STATE",
                                   "WM_TRANSIENT_FOR")
        self.assertEqual(properties["_NET_WM_NAME(UTF8_STRING)"], '"%s"' % MESSAGE_TITLE)
        self.assertIn("_NET_WM_STATE_MODAL", properties["_NET_WM_STATE(ATOM)"])
        self.assertIn("0x%x" % program.window, properties["WM_TRANSIENT_FOR(WINDOW)"])

        dialogs = program.dialogs()
        self.assertEqual(len(dialogs), 1)
        self.assertEqual(dialogs[0].get_name(), MESSAGE_TITLE)
        # The text and one OK button; no icon on screen.
        self.assertEqual(sorted(_showing(dialogs[0])),
                         [("label", "Nombre erroné"), ("push button", "OK")])

        # The window beneath takes no input while the box is open.
        program.click("cmdBeep")
        # A window manager keeps the keyboard on a modal box whatever is
        # clicked beneath it; none runs here, so we hand it back.
        program.focus_window(boxes[0])
        program.key("Return")
        wait_for(lambda: not program.windows(MESSAGE_TITLE), TIMEOUT, "the box to close")

        self.assertSilent(program.tones_since(start), "the letter, and a click under the box,")
        self.assertEqual(program.windows(MESSAGE_TITLE), [], "a second box")
        self.assertEqual(program.panel(), dict(before, txtFreq="44a"))

        # Live conversion is still on.
        start = program.mark()
        program.key("BackSpace")
        program.wait_panel(txtFreq="44")
        program.type("0")
        program.wait_panel(txtFreq="440", txtNote="A4", labelNote="(440 Hz)")
        self.assertTones(program.tones_since(start), [(44, 200), (440, 200)])

