// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Measurements on recorded or synthesised samples, made the way one would on
// a scope: where the sound is, and its pitch from zero crossings.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace diapason::testing {

inline constexpr int kRate = 48000;

// Requests no tone output sounds: the sine would alias, or there is no time.
struct UnsoundableRequest
{
    const char* tag;
    std::int32_t frequencyHz;
    std::int32_t durationMs;
};

inline constexpr UnsoundableRequest kUnsoundable[] = {
    {"0 Hz", 0, 200},
    {"negative frequency", -440, 200},
    {"lowest int32 frequency", std::numeric_limits<std::int32_t>::min(), 200},
    {"half the sample rate", 24000, 200},
    {"above half the sample rate", 30000, 200},
    {"highest int32 frequency", std::numeric_limits<std::int32_t>::max(), 200},
    {"zero duration", 440, 0},
    {"negative duration", 440, -200},
};

struct Segment
{
    std::int64_t first; // first frame above the threshold
    std::int64_t last;  // last frame above the threshold
    std::int64_t frames() const { return last - first + 1; }
    double milliseconds() const { return static_cast<double>(frames()) * 1000.0 / kRate; }
};

// Runs of sound, split wherever at least minQuietFrames frames stay within the
// threshold (a sine passes zero far quicker than that).
std::vector<Segment> soundingSegments(std::span<const std::int16_t> samples, int threshold = 8,
                                      std::int64_t minQuietFrames = 48);

// Whether the samples end with a sound followed by quietFrames of silence.
bool endsWithFinishedSound(std::span<const std::int16_t> samples, int count,
                           std::int64_t quietFrames = 960);

// A recorded tone set against the samples it was made from.
struct ToneMatch
{
    std::int64_t offset; // recording frame of the expected tone's frame 0
    std::int64_t
        mismatches; // expected frames whose recorded value is off by more than the tolerance
    std::int64_t firstMismatch; // expected frame, -1 when none
    int worstError;             // largest difference, in LSB
};

// Aligns `expected` on the recording near `around` (a recording frame where
// the tone sounds, e.g. its segment's first frame), not before `notBefore`, so
// that as many samples as possible agree, then counts the ones that do not,
// first to last.
ToneMatch matchTone(std::span<const std::int16_t> recording, std::span<const std::int16_t> expected,
                    std::int64_t around, std::int64_t notBefore = 0, int tolerance = 2);

// The tones of `expected`, one after the other, each looked for from where the
// one before ended: tones that follow each other without a gap are told apart
// by their lengths. Empty when fewer tones sound than are expected.
std::vector<ToneMatch> matchTones(std::span<const std::int16_t> recording,
                                  const std::vector<std::vector<std::int16_t>>& expected,
                                  int tolerance = 2);

// Frequency from the rising zero crossings, each placed by linear interpolation
// between the samples either side of zero.
double zeroCrossingFrequency(std::span<const std::int16_t> samples, int sampleRate = kRate);

} // namespace diapason::testing
