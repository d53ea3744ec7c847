# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window on Wayland (Qt's Wayland platform on weston, headless), driven
and read through AT-SPI alone: a Wayland client can neither send input to
another one nor place its own window, so there is no centring to check."""

import unittest

from gi.repository import Atspi

import scenario
from desktop import SAMPLE_RATE, wait_for
from program import MESSAGE_TITLE, OPENING_PANEL, TIMEOUT, TITLE, states_of
from scenario import LOOP_LONGER_MS, Scenario

APP_ID = "io.github.diapason.Diapason"


def _descendants(accessible, role):
    found = []
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if child.get_role_name() == role:
            found.append(child)
        found.extend(_descendants(child, role))
    return found


class WaylandTest(Scenario):
    def setUp(self):
        if scenario.desktop.display_server != "wayland":
            raise AssertionError("this group is the window on Wayland: run it with "
                                 "--display wayland")
        super().setUp()

    def toplevel(self, title):
        """The xdg_toplevel that was given that title."""
        for target, request, arguments in self.program.wayland_requests():
            if request == "set_title" and arguments == '"%s"' % title:
                return target
        raise AssertionError("no xdg_toplevel.set_title(%r) in the program's requests" % title)

    def test_opens_with_its_title_design_size_and_the_desktop_entry_as_app_id(self):
        program = self.program
        self.assertEqual(program.frame.get_name(), TITLE)
        self.assertIn(Atspi.StateType.SHOWING, states_of(program.frame))
        extents = program.frame.get_extents(Atspi.CoordType.WINDOW)
        self.assertEqual((extents.width, extents.height), (242, 69), "client area")
        window = self.toplevel(TITLE)
        self.assertTrue(window.startswith("xdg_toplevel@"), window)
        self.assertIn((window, "set_app_id", '"%s"' % APP_ID), program.wayland_requests())
        self.assertEqual(program.panel(), OPENING_PANEL)
        self.assertSilent(program.silent_for(program.started_at, 1.0), "the first second")

    def test_at_another_reference_the_title_leads_with_its_own_at_the_design_width(self):
        # Qt draws the title bar itself here and cuts what does not fit in it
        # at the design's 242 px, so "Calcul de fréquence" comes first and
        # the reference after it, for the window lists.
        table = [
            # tag, --a4, the title the compositor is given
            ("baroque", "415", "Calcul de fréquence — la = 415 Hz"),
            ("a half", "442.5", "Calcul de fréquence — la = 442,5 Hz"),
            ("hundredths", "415.25", "Calcul de fréquence — la = 415,25 Hz"),
        ]
        for tag, a4, title in table:
            with self.subTest(tag):
                program = self.start("--a4", a4, title=title)
                self.assertEqual(program.frame.get_name(), title)
                extents = program.frame.get_extents(Atspi.CoordType.WINDOW)
                self.assertEqual((extents.width, extents.height), (242, 69), "client area")
                titles = [arguments for target, request, arguments in program.wayland_requests()
                          if request == "set_title" and target == self.toplevel(title)]
                self.assertEqual(titles, ['"%s"' % title])

    def test_conversions_and_tones_through_the_accessibility_bus(self):
        program = self.program
        table = [
            # tag, action, what the window then shows, what is heard
            ("a note written", lambda: program.set_text("txtNote", "A5"),
             dict(txtFreq="880", labelFreq="Note : la 5"), [(880, 200)]),
            ("the flat box toggled", lambda: program.activate("chkBemol"),
             dict(chkBemol=True, txtFreq="831", labelFreq="Note : la 5 (bémol)"), [(831, 200)]),
            ("a frequency written", lambda: program.set_text("txtFreq", "261"),
             dict(txtNote="C4", chkBemol=False, labelNote="(261 Hz)"), [(261, 200)]),
            ("the beep pressed", lambda: program.activate("cmdBeep"),
             dict(txtFreq="261"), [(261, 200)]),
            ("a preset toggled", lambda: program.activate("optNote1"),
             dict(txtFreq="220", txtNote="A3", preset="optNote1"), [(220, 200)]),
        ]
        for tag, act, shows, heard in table:
            with self.subTest(tag):
                start = program.mark()
                act()
                program.wait_panel(**shows)
                # A press clicks a moment later, as Qt shows it.
                program.wait_onsets(start, len(heard))
                self.assertTones(program.tones_since(start), heard, tag)

        start = program.mark()
        program.activate("chkboucle")
        onset = program.wait_onsets(start, 1)
        program.recording.wait_until(onset + SAMPLE_RATE * 3 // 2)
        program.activate("chkboucle")
        program.wait_panel(chkboucle=False)
        # Two pieces, one tone.
        self.assertTones(program.tones_since(start), [(220, 2000)], "the loop",
                         2 * LOOP_LONGER_MS)

    def test_a_letter_shows_one_box_modal_to_the_window(self):
        program = self.program
        program.set_text("txtFreq", "44")
        before = program.wait_panel(txtFreq="44", txtNote="F1")
        start = program.mark()
        program.set_text("txtFreq", "44a", answered=False)
        dialogs = wait_for(program.dialogs, TIMEOUT, "the message box")
        self.assertEqual([dialog.get_name() for dialog in dialogs], [MESSAGE_TITLE])
        # Modal to the window, as the compositor is told: the box's toplevel
        # has the window's as its parent. (Qt tells AT-SPI no MODAL state for
        # a window, on X11 either.)
        self.assertIn((self.toplevel(MESSAGE_TITLE), "set_parent", self.toplevel(TITLE)),
                      program.wayland_requests())

        buttons = _descendants(dialogs[0], "push button")
        self.assertEqual([button.get_name() for button in buttons], ["OK"])
        Atspi.Action.do_action(buttons[0], 0)
        wait_for(lambda: not program.dialogs(), TIMEOUT, "the box to close")
        self.assertSilent(program.tones_since(start), "the letter")
        self.assertEqual(program.panel(), dict(before, txtFreq="44a"))


if __name__ == "__main__":
    unittest.main()
