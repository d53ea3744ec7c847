# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The tone analysis itself, on signals made here: the scenarios trust it to
within 1 Hz and 5 ms, so it is held to less at the ends of the range."""

import math
import unittest

import tones

RATE = 48000
LEVEL = 0.25 * 32767
FADE = 192  # 4 ms, as the program fades


def tone(frequency, ms):
    frames = RATE * ms // 1000
    out = []
    for n in range(frames):
        edge = min(n, frames - 1 - n)
        envelope = 1.0 if edge >= FADE else 0.5 * (1 - math.cos(math.pi * edge / FADE))
        phase = 2 * math.pi * ((frequency * n) % RATE) / RATE
        out.append(round(LEVEL * envelope * math.sin(phase)))
    return out


def silence(ms):
    return [0] * (RATE * ms // 1000)


class ToneAnalysisTest(unittest.TestCase):
    def test_pitch_and_length_across_the_range(self):
        table = [
            ("lowest note, C0 flat", 15, 200),
            ("C0", 16, 200),
            ("A4", 440, 200),
            ("B9, the highest note", 15804, 200),
            ("a loop piece", 659, 1000),
        ]
        for tag, frequency, ms in table:
            with self.subTest(tag):
                found = tones.find_tones(silence(50) + tone(frequency, ms) + silence(50), RATE)
                self.assertEqual(len(found), 1, tones.describe(found))
                self.assertAlmostEqual(found[0].frequency, frequency, delta=0.1)
                self.assertAlmostEqual(found[0].duration_ms, ms, delta=1.0)
                self.assertAlmostEqual(found[0].start_ms, 50, delta=1.0)
                self.assertFalse(found[0].cut)

    def test_an_end_faded_out_is_told_from_a_step_at_any_phase(self):
        faded = tone(440, 200)
        table = [
            # tag, the tone, its end level at the most or at the least
            ("faded out", faded, None, 0.2),
            # Cut before its fade-out, at three points of its last period
            # (109 samples at 440 Hz).
            ("stopped in a step, 3 samples on", faded[:9600 - FADE - 3], 0.95, None),
            ("stopped in a step, 30 samples on", faded[:9600 - FADE - 30], 0.95, None),
            ("stopped in a step, 57 samples on", faded[:9600 - FADE - 57], 0.95, None),
        ]
        for tag, signal, least, most in table:
            with self.subTest(tag):
                samples = silence(20) + signal + silence(20)
                found = tones.find_tones(samples, RATE)
                self.assertEqual(len(found), 1, tones.describe(found))
                level = tones.end_level(samples, found[0])
                if least is not None:
                    self.assertGreaterEqual(level, least)
                if most is not None:
                    self.assertLessEqual(level, most)
        self.assertIsNone(tones.end_level(samples, tones.find_tones(
            silence(20) + tone(100, 200) + silence(20), RATE)[0]), "too low to tell")

    def test_tones_two_milliseconds_apart_stay_apart(self):
        signal = silence(20) + tone(440, 1000) + silence(2) + tone(440, 1000) + silence(20)
        found = tones.find_tones(signal, RATE)
        self.assertEqual([round(t.duration_ms) for t in found], [1000, 1000], tones.describe(found))

    def test_a_tone_too_low_for_its_length_is_one_tone_without_pitch(self):
        for frequency in (2, 4):
            with self.subTest(frequency):
                found = tones.find_tones(silence(20) + tone(frequency, 200) + silence(20), RATE)
                self.assertEqual(len(found), 1, tones.describe(found))
                self.assertIsNone(found[0].frequency)
                self.assertAlmostEqual(found[0].duration_ms, 200, delta=2.0)

    def test_a_tone_at_an_edge_of_the_segment_is_cut(self):
        found = tones.find_tones(tone(440, 200)[4800:] + silence(20), RATE)
        self.assertTrue(found[0].cut)

    def test_a_loop_is_told_into_its_pitches_where_they_change(self):
        def loop(parts):
            # One phase throughout, as the program joins a loop's pieces.
            out, phase = [], 0.0
            for frequency, ms in parts:
                for _ in range(RATE * ms // 1000):
                    out.append(round(LEVEL * math.sin(phase)))
                    phase += 2 * math.pi * frequency / RATE
            return silence(20) + out + silence(20)

        table = [
            ("one pitch", [(440, 2000)]),
            ("a new pitch a second in", [(440, 1000), (4400, 1200)]),
            ("a tone between two pieces", [(880, 1000), (660, 200), (660, 1000)]),
            ("down to a low pitch and back", [(440, 1000), (30, 300), (440, 1000)]),
        ]
        for tag, parts in table:
            with self.subTest(tag):
                signal = loop(parts)
                found = tones.find_tones(signal, RATE)
                self.assertEqual(len(found), 1, tones.describe(found))
                heard = tones.find_pitches(signal, found[0])
                merged = []
                for frequency, ms in parts:
                    if merged and merged[-1][0] == frequency:
                        merged[-1] = (frequency, merged[-1][1] + ms)
                    else:
                        merged.append((frequency, ms))
                self.assertEqual(len(heard), len(merged), tones.describe(heard))
                for part, (frequency, ms) in zip(heard, merged):
                    self.assertAlmostEqual(part.frequency, frequency, delta=0.5,
                                           msg=tones.describe(heard))
                    self.assertAlmostEqual(part.duration_ms, ms, delta=tones.PITCH_WINDOW_MS,
                                           msg=tones.describe(heard))

    def test_silence(self):
        self.assertEqual(tones.find_tones(silence(100), RATE), [])


if __name__ == "__main__":
    unittest.main()
