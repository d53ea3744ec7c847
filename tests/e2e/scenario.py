# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What every scenario shares: the desktop of this run, the window it runs
on, and a fresh program.

A scenario class runs on every window kind in its `window_kinds`
(window_kinds.py): the Qt window's alone by default, both for the
scenarios that the two windows share. run.py, told which window it tests,
loads only the classes meant for it, and each scenario reads what differs
between the windows from `self.kind`.
"""

import os
import sys
import unittest

import tones
from window_kinds import WINDOW_KINDS


def __getattr__(name):
    """What the program plays, as the design exports it: the scenarios take
    the lengths from here. Read when first asked for, since with_sound.py
    imports this module with no design at hand."""
    if name in ("PIECE_MS", "TONE_MS"):
        import design
        return getattr(design, name)
    raise AttributeError("module %r has no attribute %r" % (__name__, name))

# What either window shows as it opens at 440 Hz (Driver.panel()).
OPENING = {"txtNote": "A4", "txtFreq": "440", "labelNote": "Note A0 à G9",
           "labelFreq": "Fréquence", "chkBemol": False, "chkboucle": False, "preset": None}

# A tone heard whole spans its length but for the few samples at the foot of
# each fade that stay under the analysis's threshold (well under a
# millisecond at any pitch). One that lost its first milliseconds, as a
# stream may that starts playing before the tone is there, is shorter.
WHOLE_SHORTER_MS = 1.5
WHOLE_LONGER_MS = 0.5
# Below 20 Hz a tone fades in and out over its whole length, so that it ends
# with no thump: its first and last milliseconds, a swing too slow to hear,
# stay under the threshold (some 10 ms in all at 1 Hz, 6 ms at 16 Hz).
BELOW_HEARING_HZ = 20
FADED_SHORTER_MS = 12
# A loop of one piece ends with its fade-out once the next tick has found the
# toggle released: its tone is that much longer than the piece.
LOOP_LONGER_MS = 40
# The last half-period of a tone that fades out stands at this much of its
# steady level at the most; one cut where it stood is at nearly all of it.
FADED_LEVEL = 0.5

# The captions the note conversion writes over the frequency box with the
# flat, the widest of them (sol) among them: what is typed over the note box
# once the flat box is ticked, the caption.
FLAT_CAPTIONS = [
    ("E4", "Note : mi 4 (bémol)"),
    ("B3", "Note : si 3 (bémol)"),
    ("G9", "Note : sol 9 (bémol)"),
]

# The window kinds of the scenarios that both windows share.
BOTH = tuple(WINDOW_KINDS)

# Set by run.py before any test runs: the desktop, the window kind,
# start_program(*arguments, title=...), which starts the program on it
# (console=True too for the Win32 window: diapason.com), and for the Win32
# window the Wine session (winprogram.WineSession).
desktop = None
program_path = None
artifacts = None
kind = None
start_program = None
session = None


class Scenario(unittest.TestCase):
    """Each test meets the program as it opens: a new process, a new window."""

    window_kinds = ("qt",)
    # False: the test starts the program itself (start()), with arguments.
    starts_program = True

    def setUp(self):
        if desktop is None or start_program is None:
            raise RuntimeError("the scenarios run through run.py, which starts the desktop")
        self.kind = kind
        self.program = None
        if self.starts_program:
            self.start()

    def start(self, *arguments, **keywords):
        """The program started anew with `arguments`, stopped after the test;
        the one before it stopped first (the probe finds the window by its
        class, of which one runs at a time)."""
        if self.program is not None:
            self.program.close()
            self.program = None
        program = start_program(*arguments, **keywords)
        self.addCleanup(program.close)
        self.program = program
        return program

    def report_failure(self):
        """Called by the runner as a failure is found, while the window is still up."""
        program = getattr(self, "program", None)
        if program is None:
            return
        if artifacts:
            os.makedirs(artifacts, exist_ok=True)
            path = os.path.join(artifacts, "%s.%s.png" % (kind.name, self.id()))
            try:
                program.save_screenshot(path)
                sys.stderr.write("screenshot: %s\n" % path)
            except Exception as error:
                sys.stderr.write("no screenshot: %s\n" % error)
        sys.stderr.write("--- diapason's output\n%s\n" % program.log())

    # --- what is heard

    def assertTones(self, heard, expected, what="", longer_ms=WHOLE_LONGER_MS):
        """heard: tones found; expected: (frequency or None, duration ms[,
        "faded"]) in order, each heard whole, and no more than `longer_ms`
        longer; "faded" (or a frequency below 20 Hz) for a tone below hearing,
        faded over its length."""
        message = "%s heard %s, expected %s" % (what, tones.describe(heard), expected)
        self.assertEqual(len(heard), len(expected), message)
        for tone, (frequency, duration_ms, *faded) in zip(heard, expected):
            self.assertFalse(tone.cut, message)
            if frequency is not None:
                self.assertIsNotNone(tone.frequency, message)
                self.assertAlmostEqual(tone.frequency, frequency, delta=1.0, msg=message)
            below_hearing = faded == ["faded"] or (frequency is not None and
                                                   frequency < BELOW_HEARING_HZ)
            shorter_ms = FADED_SHORTER_MS if below_hearing else WHOLE_SHORTER_MS
            self.assertGreaterEqual(tone.duration_ms, duration_ms - shorter_ms, message)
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

    def assertFadesOut(self, samples, tone, what=""):
        """The tone's end is a fade-out, not a step from its level to nothing."""
        level = tones.end_level(samples, tone)
        self.assertIsNotNone(level, "%s: %s too short to tell its end" % (what, tone))
        self.assertLess(level, FADED_LEVEL, "%s ends in a step at %.0f %% of its level: %s" % (
            what, 100 * level, tone))

    def assertSilent(self, heard, what=""):
        self.assertEqual(heard, [], "%s heard %s, expected silence" % (what, tones.describe(heard)))

    # --- what is seen

    def assertFlatCaptionsWhole(self, scale, least):
        """Each of FLAT_CAPTIONS drawn whole in labelFreq's place, at `scale`
        screen pixels per design pixel: over `least` columns at least (the
        caption without its flat mark, broken onto a line below the label,
        spans little more than half of them), clear of the label's edges
        (a caption cut there runs to them)."""
        # Here, not at the top: the sound tests that borrow the run's signal
        # handling (with_sound.py) import this module with no design at hand.
        from design import BY_NAME
        from screen import text_columns

        program = self.program
        program.click("chkBemol")
        program.wait_panel(chkBemol=True, labelFreq="Note : la 4 (bémol)")
        place = tuple(scale * value for value in BY_NAME["labelFreq"].place)
        for typed, caption in FLAT_CAPTIONS:
            with self.subTest(typed, scale=scale):
                program.select_all_in("txtNote")
                program.type(typed)
                program.wait_panel(txtNote=typed, chkBemol=True, labelFreq=caption)
                program.mark()
                seen = text_columns(program.screenshot().region(place))
                self.assertIsNotNone(seen, "no caption drawn")
                left, right = seen
                what = "%s drawn in columns %d to %d of %d" % (caption, left, right, place[2])
                self.assertGreaterEqual(right - left + 1, least, what)
                self.assertGreater(left, 0, what)
                self.assertLess(right, place[2] - 1, what)
