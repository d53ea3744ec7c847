# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What every scenario shares: the desktop of this run and a fresh program."""

import os
import sys
import unittest

import tones
from program import Program

# A tone heard whole spans its length but for the few samples at the foot of
# each fade that stay under the analysis's threshold (well under a
# millisecond at any pitch). One that lost its first milliseconds, as a
# stream may that starts playing before the tone is there, is shorter.
WHOLE_SHORTER_MS = 1.5
WHOLE_LONGER_MS = 0.5
# A loop of one piece ends with its fade-out once the next tick has found the
# toggle released: its tone is that much longer than the piece.
LOOP_LONGER_MS = 40

# Set by run.py before any test runs.
desktop = None
program_path = None
artifacts = None


class Scenario(unittest.TestCase):
    """Each test meets the program as it opens: a new process, a new window."""

    def setUp(self):
        if desktop is None or program_path is None:
            raise RuntimeError("the scenarios run through run.py, which starts the desktop")
        self.program = Program(desktop, program_path)
        self.addCleanup(self.program.close)

    def report_failure(self):
        """Called by the runner as a failure is found, while the window is still up."""
        program = getattr(self, "program", None)
        if program is None:
            return
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            path = os.path.join(artifacts, self.id() + ".png")
            try:
                program.screenshot().save(path)
                sys.stderr.write("screenshot: %s\n" % path)
            except Exception as error:
                sys.stderr.write("no screenshot: %s\n" % error)
        sys.stderr.write("--- diapason's output\n%s\n" % program.log())

    # --- what is heard

    def assertTones(self, heard, expected, what="", longer_ms=WHOLE_LONGER_MS):
        """heard: tones found; expected: (frequency or None, duration ms) in
        order, each heard whole, and no more than `longer_ms` longer."""
        message = "%s heard %s, expected %s" % (what, tones.describe(heard), expected)
        self.assertEqual(len(heard), len(expected), message)
        for tone, (frequency, duration_ms) in zip(heard, expected):
            self.assertFalse(tone.cut, message)
            if frequency is not None:
                self.assertIsNotNone(tone.frequency, message)
                self.assertAlmostEqual(tone.frequency, frequency, delta=1.0, msg=message)
            self.assertGreaterEqual(tone.duration_ms, duration_ms - WHOLE_SHORTER_MS, message)
            self.assertLessEqual(tone.duration_ms, duration_ms + longer_ms, message)

    def assertPitches(self, parts, expected, what=""):
        """parts: a loop's parts of one pitch; expected: (frequency, shortest
        ms, longest ms) for each, in order."""
        message = "%s heard %s, expected %s" % (what, tones.describe(parts), expected)
        self.assertEqual(len(parts), len(expected), message)
        for part, (frequency, shortest, longest) in zip(parts, expected):
            self.assertIsNotNone(part.frequency, message)
            self.assertAlmostEqual(part.frequency, frequency, delta=1.0, msg=message)
            # A change of pitch is placed to within a pitch window.
            self.assertGreaterEqual(part.duration_ms, shortest - tones.PITCH_WINDOW_MS, message)
            self.assertLessEqual(part.duration_ms, longest + tones.PITCH_WINDOW_MS, message)

    def assertSilent(self, heard, what=""):
        self.assertEqual(heard, [], "%s heard %s, expected silence" % (what, tones.describe(heard)))
