# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The command line, heard: --play sounds the result for 200 ms through the
sound server the window uses, a refusal or a run without --play sounds
nothing, and no window opens (the program runs with no display)."""

import os
import subprocess
import unittest

import scenario
import tones
from desktop import SAMPLE_RATE
from program import SANITIZER_VARIABLES

# Time for the recording to hold the end of what was played.
SETTLE_S = 0.3

# tag, arguments, standard output, tones heard (hertz, ms)
ROWS = [
    ("freq_466_play", ["--freq", "466", "--play"], "Bb4\n", [(466, 200)]),
    # Past half the sample rate: no tone, as in the window.
    ("freq_99999_play_cannot_sound", ["--freq", "99999", "--play"], "G12\n", []),
    ("note_A4_at_442_play", ["--a4", "442", "--note", "A4", "--play"], "442\n", [(442, 200)]),
    ("note_Ab4_play", ["--note", "Ab4", "--play"], "415\n", [(415, 200)]),
    ("note_A4_without_play", ["--note", "A4"], "440\n", []),
    ("refused_note_play", ["--note", "H4", "--play"], "", []),
    ("bad_number_play", ["--freq", "44a", "--play"], "", []),
]


class CommandLineHeard(unittest.TestCase):
    def run_program(self, args):
        desktop = scenario.desktop
        env = desktop.client_environment(
            **{name: os.environ[name] for name in SANITIZER_VARIABLES if name in os.environ})
        env.pop("DISPLAY", None)
        start = desktop.recording.position()
        # The program returns once its tone has ended.
        result = subprocess.run([scenario.program_path] + args, env=env, capture_output=True,
                                stdin=subprocess.DEVNULL, timeout=30)
        end = desktop.recording.record_for(SETTLE_S)
        return result, tones.find_tones(desktop.recording.samples(start, end), SAMPLE_RATE)

    def test_play_sounds_the_result_once(self):
        for tag, args, out, expected in ROWS:
            with self.subTest(tag):
                result, heard = self.run_program(args)
                self.assertEqual(result.stdout.decode("utf-8"), out, result.stderr)
                self.assertEqual(result.returncode, 0 if out else 1, result.stderr)
                scenario.Scenario.assertTones(self, heard, expected, " ".join(args))


if __name__ == "__main__":
    unittest.main()
