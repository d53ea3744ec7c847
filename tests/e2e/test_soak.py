# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The soak: the loop on for minutes while the user types frequencies and
presses presets. After the first minute the program's resident memory grows
by less than 1 MB and it holds no more file descriptors; the loop is heard
throughout, with no silence where a piece should be.

DIAPASON_SOAK_SECONDS sets the length (120 by default; docs/testing.md tells how to
run the ten-minute one).
"""

import os
import sys
import time
import unittest

import tones
from desktop import SAMPLE_RATE
from scenario import PIECE_MS, Scenario

SOAK_S = float(os.environ.get("DIAPASON_SOAK_SECONDS", "120"))
# Memory and descriptors are compared from here on: the first minute is the
# program settling (caches, the sound server's buffers, the fonts).
SETTLED_S = 60.0
MAX_GROWTH_KB = 1024
# One user action (a preset, or the last digit changed) this often.
ACTION_EVERY_S = 2.5
# Between two tones (the box briefly not converting) the window only goes
# back to its next tick; a missing piece would leave a second of silence.
MAX_GAP_MS = 100

PRESETS = [("optNote0", "165"), ("optNote1", "220"), ("optNote2", "294"),
           ("optNote3", "392"), ("optNote4", "494"), ("optNote5", "659")]


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


class SoakTest(Scenario):
    def test_the_loop_for_minutes_while_frequencies_are_typed_and_presets_pressed(self):
        self.assertGreater(SOAK_S, SETTLED_S, "a soak shorter than the settling minute")
        program = self.program
        pid = program.child.pid
        # Every frequency the box can hold at a tick: each preset, its first
        # two digits while the last is being replaced, and each replacement.
        may_sound = {440}

        start = program.mark()
        program.click("chkboucle")
        begun = time.monotonic()
        settled = None
        samples = []
        step = 0
        while time.monotonic() - begun < SOAK_S:
            preset, value = PRESETS[step // 2 % len(PRESETS)]
            if step % 2 == 0:
                program.click(preset)
                may_sound.add(int(value))
            else:
                digit = str(step // 2 % 9 + 1)
                program.click("txtFreq")
                program.key("End", "BackSpace")
                program.type(digit)
                may_sound.update((int(value[:2]), int(value[:2] + digit)))
            step += 1
            time.sleep(ACTION_EVERY_S)  # the user's pace, not a wait for the program
            elapsed = time.monotonic() - begun
            if settled is None and elapsed >= SETTLED_S:
                settled = (resident_kb(pid), descriptors(pid))
            samples.append((elapsed, resident_kb(pid), descriptors(pid)))
        final = (resident_kb(pid), descriptors(pid))

        program.click("chkboucle")
        off = program.recording.position()
        deadline = time.monotonic() + 10
        while program.checked("chkboucle") and time.monotonic() < deadline:
            pass
        self.assertFalse(program.checked("chkboucle"))
        end = program.mark()

        sys.stderr.write("soak %.0f s, %d actions; resident kB and descriptors at "
                         "1 min: %s, at the end: %s\n" % (SOAK_S, step, settled, final))
        for elapsed, rss, fds in samples[::max(1, len(samples) // 12)]:
            sys.stderr.write("  %6.1f s  %6d kB  %3d fds\n" % (elapsed, rss, fds))
        self.assertTrue(program.child.running())
        self.assertEqual(program.dialogs(), [])
        self.assertLess(final[0] - settled[0], MAX_GROWTH_KB,
                        "resident memory grew from %d kB to %d kB" % (settled[0], final[0]))
        self.assertLessEqual(final[1], settled[1],
                             "descriptors went from %d to %d" % (settled[1], final[1]))

        samples = program.recording.samples(start, end)
        heard = tones.find_tones(samples, SAMPLE_RATE)
        # The loop is one tone, broken only where the box held a text that
        # does not convert; the conversions' tones join it.
        sounding_ms = sum(tone.duration_ms for tone in heard)
        sys.stderr.write("heard %d tones, %.1f s in all\n" % (len(heard), sounding_ms / 1000))
        self.assertGreaterEqual(sounding_ms, SOAK_S * 600, tones.describe(heard[:20]))
        for tone in heard:
            self.assertFalse(tone.cut, str(tone))
        for before, after in zip(heard, heard[1:]):
            if after.start > off - start:
                break
            self.assertLess(after.start_ms - before.end_ms, MAX_GAP_MS,
                            "silence between %s and %s" % (before, after))
        for tone in heard:
            for part in tones.find_pitches(samples, tone):
                if part.frequency is not None and part.duration_ms >= PIECE_MS / 2:
                    nearest = min(may_sound, key=lambda f: abs(f - part.frequency))
                    self.assertAlmostEqual(part.frequency, nearest, delta=1.0, msg=str(part))

if __name__ == "__main__":
    unittest.main()
