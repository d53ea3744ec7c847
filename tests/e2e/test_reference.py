# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window opened at another A4 (`diapason --a4 415`): it starts on that
A4, in silence, its title says the reference after its own, the loudspeaker plays
that A4 and each string button the note's frequency there, which is what
the command line answers for the same note.

Expected values are worked out from A4 and twelve equal semitones (E3 is 17
below A4, A3 12, D4 7, G4 2; B4 is 2 above, E5 7), rounded to whole hertz;
442.5 x 2^0 is the half that the program's C0 (16.3516, a hair above 440's
own) takes up to 443."""

import os
import subprocess

import scenario
from program import OPENING_PANEL, SANITIZER_VARIABLES, Program
from scenario import Scenario

# --a4, the title, the frequency box at start and the loudspeaker's pitch
# (also what `--a4 A --note A4` prints), then for each string button the
# note it gives and its hertz: written into the frequency box and heard, and
# what `diapason --a4 A --note NOTE` prints beside.
WINDOWS = [
    ("a415", "415", "Calcul de fréquence — la = 415 Hz", 415,
     [("optNote0", "E3", 155), ("optNote1", "A3", 208), ("optNote2", "D4", 277),
      ("optNote3", "G4", 370), ("optNote4", "B4", 466), ("optNote5", "E5", 622)]),
    ("a442_5", "442.5", "Calcul de fréquence — la = 442,5 Hz", 443,
     [("optNote0", "E3", 166), ("optNote1", "A3", 221), ("optNote2", "D4", 295),
      ("optNote3", "G4", 394), ("optNote4", "B4", 497), ("optNote5", "E5", 663)]),
    ("a440", "440", "Calcul de fréquence", 440,
     [("optNote0", "E3", 165), ("optNote1", "A3", 220), ("optNote2", "D4", 294),
      ("optNote3", "G4", 392), ("optNote4", "B4", 494), ("optNote5", "E5", 659)]),
]


class ReferenceTest(Scenario):
    def setUp(self):
        # Each window is started by the test, with its own arguments.
        if scenario.desktop is None or scenario.program_path is None:
            raise RuntimeError("the scenarios run through run.py, which starts the desktop")
        self.program = None
        self.addCleanup(lambda: self.program and self.program.close())

    def command_line(self, *args):
        """What the program prints for args, as run from a terminal."""
        desktop = scenario.desktop
        env = desktop.client_environment(
            **{name: os.environ[name] for name in SANITIZER_VARIABLES if name in os.environ})
        env.pop("DISPLAY", None)
        result = subprocess.run([scenario.program_path, *args], env=env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode("utf-8")

    def test_the_window_starts_on_the_reference_and_its_strings_are_the_notes_there(self):
        for tag, a4, title, start_hz, strings in WINDOWS:
            with self.subTest(tag):
                self.program = Program(scenario.desktop, scenario.program_path, ["--a4", a4],
                                       title)
                self.check_window(a4, title, start_hz, strings)
            # After the subtest, whose failure is reported with the window up.
            self.program.close()
            self.program = None

    def check_window(self, a4, title, start_hz, strings):
        program = self.program
        self.assertEqual((program.frame.get_name(), program.frame.get_role_name()),
                         (title, "frame"))
        self.assertEqual(program.panel(), dict(OPENING_PANEL, txtFreq=str(start_hz)))
        self.assertSilent(program.silent_for(program.started_at, 1.0), "the first second")
        self.assertEqual(self.command_line("--a4", a4, "--note", "A4"), "%d\n" % start_hz)

        start = program.mark()
        program.click("cmdBeep")
        self.assertTones(program.tones_since(start), [(start_hz, 200)], "the loudspeaker")

        for preset, note, hz in strings:
            start = program.mark()
            program.click(preset)
            program.wait_panel(txtFreq=str(hz), txtNote=note, preset=preset, chkBemol=False)
            self.assertTones(program.tones_since(start), [(hz, 200)], preset)
            self.assertEqual(self.command_line("--a4", a4, "--note", note), "%d\n" % hz, note)
