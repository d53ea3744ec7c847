# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What every Windows scenario shares: the desktop and Wine session of this
run and a fresh diapason.exe, with the design's places read from the same
table as the program's (src/app/windowdesign.h, through the probe)."""

import os
import sys
import unittest

import scenario
from wine import WindowsProgram

# Set by winrun.py before any test runs.
session = None
program_path = None
console_path = None
probe_path = None
artifacts = None


class WindowsScenario(unittest.TestCase):
    # Heard whole as on Linux: the same bounds.
    assertTones = scenario.Scenario.assertTones
    assertPitches = scenario.Scenario.assertPitches
    assertSilent = scenario.Scenario.assertSilent

    def start_program(self, *arguments, console=False, **keywords):
        """diapason.exe, or with console=True diapason.com, as cmd.exe finds
        it for "diapason"."""
        if session is None:
            raise RuntimeError("the scenarios run through winrun.py, which starts the desktop")
        program = WindowsProgram(session, console_path if console else program_path, probe_path,
                                 *arguments, **keywords)
        self.addCleanup(program.close)
        self.program = program
        return program

    def setUp(self):
        self.program = None

    def report_failure(self):
        program = getattr(self, "program", None)
        if program is None:
            return
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            path = os.path.join(artifacts, self.id() + ".png")
            program.screenshot(path)
            sys.stderr.write("screenshot: %s\n" % path)
        sys.stderr.write("--- diapason.exe's output\n%s\n" % program.log())
