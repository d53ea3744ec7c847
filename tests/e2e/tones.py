# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Splits a recording into tones and measures each one's pitch and length.

The sound server's null sink is digital: silence is exact zeros, so a tone is
a run of samples above a small threshold, and two tones are apart where the
signal stays under it for longer than a sine ever does near its zero
crossings. The pitch comes from the zero crossings of the tone's steady part,
fitted by least squares, which is exact to far better than 1 Hz from 15 Hz to
16 kHz at 48 kHz.
"""

from dataclasses import dataclass

# Far under a tone's level (about 8200 at -12 dBFS) and far over nothing.
THRESHOLD = 8
# Under the threshold for this long is a gap between tones. A 2 Hz sine at
# that level stays under it for 0.16 ms at a crossing; two tones stand at
# least 2 ms apart (loop pieces join with no gap at all).
MIN_GAP_MS = 1.0
# The fades at both ends are left out of the pitch.
EDGE_MS = 10.0


@dataclass
class Tone:
    start: int           # first sample above the threshold, from the segment's start
    end: int             # one past the last such sample
    rate: int
    frequency: float     # None when the tone holds too few crossings to tell
    cut: bool            # it runs into either edge of the segment

    @property
    def duration_ms(self):
        return (self.end - self.start) * 1000.0 / self.rate

    @property
    def start_ms(self):
        return self.start * 1000.0 / self.rate

    @property
    def end_ms(self):
        return self.end * 1000.0 / self.rate

    def __str__(self):
        pitch = "?" if self.frequency is None else "%.2f Hz" % self.frequency
        return "%s for %.1f ms at %.1f ms%s" % (
            pitch, self.duration_ms, self.start_ms, " (cut)" if self.cut else "")


def find_tones(samples, rate):
    min_gap = int(MIN_GAP_MS * rate / 1000)
    runs = []
    start = None
    last = None
    for index, value in enumerate(samples):
        if value > THRESHOLD or value < -THRESHOLD:
            if start is None:
                start = index
            elif index - last > min_gap:
                runs.append((start, last + 1))
                start = index
            last = index
    if start is not None:
        runs.append((start, last + 1))
    tones = []
    for begin, end in runs:
        cut = begin <= min_gap or end >= len(samples) - min_gap
        tones.append(Tone(begin, end, rate, _frequency(samples, begin, end, rate), cut))
    return tones


# A loop's pitch is told in windows this long; a change of pitch lies within one.
PITCH_WINDOW_MS = 20.0


def find_pitches(samples, tone):
    """The parts of one tone (a loop) that hold one pitch each, in order, as
    Tones of their own: where the pitch changes, one ends and the next
    begins. Windows too short to tell a pitch (a pitch under some 75 Hz) make
    parts of their own, their pitch told over the whole part."""
    window = int(PITCH_WINDOW_MS * tone.rate / 1000)
    parts = []
    begin = tone.start
    while begin < tone.end:
        end = min(begin + window, tone.end)
        frequency = _window_frequency(samples, begin, end, tone.rate)
        last = parts[-1] if parts else None
        if last is not None and (
                (frequency is None and last.frequency is None) or
                (frequency is not None and last.frequency is not None and
                 abs(frequency - last.frequency) < 0.02 * last.frequency)):
            last.end = end
        else:
            parts.append(Tone(begin, end, tone.rate, frequency, False))
        begin = end
    # A lone window between two pitches holds the change itself: it goes
    # with the pitch after it.
    for i in range(len(parts) - 2, 0, -1):
        if parts[i].end - parts[i].start <= window:
            parts[i + 1].start = parts[i].start
            del parts[i]
    for part in parts:
        # The pitch over the whole part, a window left out at each change of
        # pitch, where the window may hold some of the other pitch.
        first = part.start + (window if part.start > tone.start else 0)
        last = part.end - (window if part.end < tone.end else 0)
        inner = _frequency(samples, first, last, part.rate) if last > first else None
        if inner is not None:
            part.frequency = inner
    return parts


def _window_frequency(samples, begin, end, rate):
    crossings = [index for index in range(begin + 1, end)
                 if (samples[index - 1] > 0) != (samples[index] > 0)]
    if len(crossings) < 3:
        return None
    return rate * (len(crossings) - 1) / (2.0 * (crossings[-1] - crossings[0]))


def _frequency(samples, begin, end, rate):
    edge = int(EDGE_MS * rate / 1000)
    first, last = begin + edge, end - edge
    crossings = []
    for index in range(first + 1, last):
        before, after = samples[index - 1], samples[index]
        if (before > 0) != (after > 0):
            crossings.append(index - 1 + before / (before - after))
    count = len(crossings)
    if count < 3:
        return None
    # Least-squares slope of crossing time over crossing number: half a period.
    mean_k = (count - 1) / 2.0
    mean_t = sum(crossings) / count
    num = sum((k - mean_k) * (t - mean_t) for k, t in enumerate(crossings))
    den = sum((k - mean_k) ** 2 for k in range(count))
    half_period = num / den
    return rate / (2.0 * half_period)


# How much of a tone's end end_level() reads.
END_MS = 1.0
# Over END_MS, a sine of this pitch or more passes a peak of its own.
END_LOWEST_HZ = 250


def end_level(samples, tone):
    """The tone's level over its last END_MS, as a fraction of its steady
    level: far under 1 where it fades out, nearly 1 where it stops in a
    step, a click, whatever the phase it stops at. None for a tone too short
    or too low (under END_LOWEST_HZ) to tell."""
    if tone.frequency is None or tone.frequency < END_LOWEST_HZ:
        return None
    edge = int(EDGE_MS * tone.rate / 1000)
    end = int(END_MS * tone.rate / 1000)
    steady = samples[tone.start + edge:tone.end - edge]
    if not steady:
        return None
    level = max(abs(value) for value in steady)
    return max(abs(value) for value in samples[tone.end - end:tone.end]) / level


def describe(tones):
    return "[" + "; ".join(str(tone) for tone in tones) + "]" if tones else "silence"
