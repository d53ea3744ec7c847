# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window through a screen reader: every control's action does what a
click does, a walk over the window is quick, and Qt's own texts (the actions'
descriptions) are in the user's language while the program's stay French."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from gi.repository import Atspi

from desktop import SAMPLE_RATE
from program import CONTROLS, OPENING_PANEL, Program, states_of
import scenario
import tones
from scenario import LOOP_LONGER_MS, WHOLE_LONGER_MS, Scenario

# One session, each step from where the one before left the window: the
# control, its first action as a screen reader performs it (None: it has
# none), the panel it leaves (what changed) and the tones heard.
STEPS = [
    ("labelNote", None, {}, []),
    ("labelFreq", None, {}, []),
    ("Label2", None, {}, []),
    ("txtNote", "SetFocus", {}, []),
    ("txtFreq", "SetFocus", {}, []),
    ("cmdFreqToNote", "Press", {"labelNote": "(440 Hz)"}, [(440, 200)]),
    ("cmdNoteToFreq", "Press", {"labelFreq": "Note : la 4"}, [(440, 200)]),
    ("chkBemol", "Toggle", {"chkBemol": True, "txtFreq": "415",
                            "labelFreq": "Note : la 4 (bémol)"}, [(415, 200)]),
    ("cmdBeep", "Press", {}, [(415, 200)]),
    ("chkBemol", "Toggle", {"chkBemol": False, "txtFreq": "440",
                            "labelFreq": "Note : la 4"}, [(440, 200)]),
    # A string from none pressed, from another, the pressed one again with
    # its own frequency in the box (nothing changes, so nothing follows), and
    # again once the box holds another.
    ("optNote1", "Toggle", {"preset": "optNote1", "txtFreq": "220", "txtNote": "A3",
                            "labelNote": "(220 Hz)"}, [(220, 200)]),
    ("optNote4", "Toggle", {"preset": "optNote4", "txtFreq": "494", "txtNote": "B4",
                            "labelNote": "(494 Hz)"}, [(494, 200)]),
    ("optNote4", "Toggle", {}, []),
    ("chkBemol", "Toggle", {"chkBemol": True, "txtFreq": "466",
                            "labelFreq": "Note : si 4 (bémol)"}, [(466, 200)]),
    ("optNote4", "Toggle", {"chkBemol": False, "txtFreq": "494"}, [(494, 200)]),
    # On, and off again while the first piece sounds: that piece only.
    ("chkboucle", "Toggle", {}, [(494, 1000)]),
    ("optNote0", "Toggle", {"preset": "optNote0", "txtFreq": "165", "txtNote": "E3",
                            "labelNote": "(165 Hz)"}, [(165, 200)]),
    ("optNote2", "Toggle", {"preset": "optNote2", "txtFreq": "294", "txtNote": "D4",
                            "labelNote": "(294 Hz)"}, [(294, 200)]),
    ("optNote3", "Toggle", {"preset": "optNote3", "txtFreq": "392", "txtNote": "G4",
                            "labelNote": "(392 Hz)"}, [(392, 200)]),
    ("optNote5", "Toggle", {"preset": "optNote5", "txtFreq": "659", "txtNote": "E5",
                            "labelNote": "(659 Hz)"}, [(659, 200)]),
]


def actions_of(accessible):
    """The names of a control's actions, in their order."""
    actions = accessible.get_action_iface()
    if actions is None:
        return []
    return [Atspi.Action.get_action_name(actions, index)
            for index in range(Atspi.Action.get_n_actions(actions))]


def performer(program, name):
    """What a screen reader does to activate a control: its first action.

    The action's interface is looked up first: each question waits while a
    loop piece sounds, and the activation must be the only one asked then."""
    actions = program.accessible(name).get_action_iface()

    def perform():
        if not Atspi.Action.do_action(actions, 0):
            raise AssertionError("%s refused its action" % name)

    return perform


class ActivationTest(Scenario):
    def run_session(self, program, activate, way):
        panel = dict(OPENING_PANEL)
        start = program.mark()
        for index, (name, action, changes, heard) in enumerate(STEPS):
            with self.subTest("%d %s by %s" % (index, name, way)):
                self.assertEqual(actions_of(program.accessible(name))[:1],
                                 [action] if action else [])
                act = activate(program, name)
                if name == "chkboucle":
                    act()
                    program.wait_onsets(start, 1)
                    # Taken once the piece has ended, before the next.
                    act()
                elif action is not None or way == "click":
                    act()
                # A button's press shows for 100 ms before its click: the
                # mark's wait for the recording outlasts it, and the panel,
                # read once the window is free again, is the click's.
                program.mark()
                panel.update(changes)
                program.wait_panel(**panel)
                end = program.mark()
                self.assertTones(tones.find_tones(program.recording.samples(start, end),
                                                  SAMPLE_RATE), heard, name,
                                 LOOP_LONGER_MS if name == "chkboucle" else WHOLE_LONGER_MS)
                start = end

    def test_each_control_does_through_its_action_what_a_click_does(self):
        self.run_session(self.program, lambda program, name: lambda: program.click(name), "click")
        self.program.close()
        self.program = Program(scenario.desktop, scenario.program_path)
        self.run_session(self.program, performer, "screen reader")


class WalkTest(Scenario):
    def walk(self):
        """What a screen reader asks of the window to tell it all: every
        control's name, role, states, description and place."""
        frame = self.program.frame
        told = [(frame.get_name(), frame.get_role_name())]
        for index in range(frame.get_child_count()):
            child = frame.get_child_at_index(index)
            extents = child.get_extents(Atspi.CoordType.WINDOW)
            told.append((child.get_name(), child.get_role_name(), states_of(child),
                         child.get_description(), (extents.x, extents.y,
                                                   extents.width, extents.height)))
        return told

    def test_the_window_is_a_frame_named_by_its_title(self):
        # A screen reader tells a window's title from its frame as it takes
        # the focus (a "filler" it passes over); the controls stay its children.
        told = self.walk()
        self.assertEqual(told[0], ("Calcul de fréquence", "frame"))
        self.assertEqual(len(told), 1 + len(CONTROLS))

    def test_a_walk_over_the_window_at_rest_takes_under_a_second(self):
        self.program.mark()
        times = []
        for _ in range(5):
            begun = time.monotonic()
            told = self.walk()
            times.append(time.monotonic() - begun)
            self.assertEqual(len(told), 1 + len(CONTROLS))
        sys.stderr.write("walk over the window: %s ms\n" % " ".join(
            "%.1f" % (1000 * t) for t in times))
        # A sanity deadline: the walk takes milliseconds.
        self.assertLess(max(times), 1.0, times)


class _InLocale:
    """The run's desktop, starting the program under another locale, taken
    from `locales` (a directory of compiled locales) when C has not got it."""

    def __init__(self, desktop, lang, locales):
        self._desktop = desktop
        self._env = {"LANG": lang, "LOCPATH": locales}

    def launch(self, name, argv, **env):
        return self._desktop.launch(name, argv, **self._env, **env)

    def __getattr__(self, name):
        return getattr(self._desktop, name)


# Qt's own texts a screen reader reads out: what the actions do.
DESCRIPTIONS = [
    ("fr_FR.UTF-8", {"Toggle": "Bascule l'état", "Press": "Déclenche l'action",
                     "SetFocus": "Donne le focus"}),
    ("C.UTF-8", {"Toggle": "Toggles the state", "Press": "Triggers the action",
                 "SetFocus": "Sets the focus"}),
    ("en_US.UTF-8", {"Toggle": "Toggles the state", "Press": "Triggers the action",
                     "SetFocus": "Sets the focus"}),
]


class LanguageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The system need not have these locales compiled, and a program in a
        # locale the C library lacks is not what a French user runs (Xlib
        # writes its window's title in the wrong encoding, for one): they are
        # compiled here from the system's sources, for the program alone.
        cls.locales = tempfile.mkdtemp(prefix="diapason-locales-")
        for lang, _ in DESCRIPTIONS:
            name = lang.split(".")[0]
            if name == "C":
                continue
            subprocess.run(["localedef", "-i", name, "-f", "UTF-8",
                            os.path.join(cls.locales, lang)],
                           check=True, capture_output=True, timeout=60)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)

    def test_qts_texts_follow_the_locale_and_the_programs_stay_french(self):
        for lang, descriptions in DESCRIPTIONS:
            with self.subTest(lang):
                program = Program(_InLocale(scenario.desktop, lang, self.locales),
                                  scenario.program_path)
                try:
                    for name in ("cmdBeep", "chkBemol", "optNote2", "txtFreq"):
                        actions = program.accessible(name).get_action_iface()
                        told = {Atspi.Action.get_action_name(actions, index):
                                Atspi.Action.get_action_description(actions, index)
                                for index in range(Atspi.Action.get_n_actions(actions))}
                        self.assertEqual(told, {action: descriptions[action]
                                                for action in told}, name)
                    # Found by their French tooltips and captions, each as designed.
                    for control in CONTROLS:
                        accessible = program.accessible(control.name)
                        if control.tooltip is not None:
                            self.assertEqual(accessible.get_description(), control.tooltip)
                        self.assertEqual(accessible.get_name(), control.accessible_name)
                    self.assertEqual(program.panel(), OPENING_PANEL)
                finally:
                    program.close()
