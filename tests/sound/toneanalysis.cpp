// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "toneanalysis.h"

#include <algorithm>
#include <cstdlib>

namespace diapason::testing {

// Measures 16-bit samples by finding where sound lies, how closely it agrees with a known tone,
// and its frequency. soundingSegments splits a recording into loud runs, and endsWithFinishedSound
// uses those runs to tell whether enough sound has come and gone quiet. matchTones walks a
// recording tone by tone, handing matchTone a starting frame and a lower bound taken from the
// previous match. The functions share no state and only read the spans they are given.
std::vector<Segment> soundingSegments(std::span<const std::int16_t> samples, int threshold,
                                      std::int64_t minQuietFrames)
{
    std::vector<Segment> segments;
    const auto count = static_cast<std::int64_t>(samples.size());
    for (std::int64_t i = 0; i < count; ++i) {
        // The sample is promoted to int before abs, so -32768 becomes 32768 instead of
        // overflowing.
        if (std::abs(samples[static_cast<std::size_t>(i)]) <= threshold) {
            continue;
        }
        // The difference is one more than the quiet frames between: with 48, loud frames 100 and
        // 148 (47 quiet) join, while 100 and 149 (48 quiet) split.
        if (!segments.empty() && i - segments.back().last <= minQuietFrames) {
            segments.back().last = i;
        } else {
            segments.push_back({i, i});
        }
    }
    return segments;
}

bool endsWithFinishedSound(std::span<const std::int16_t> samples, int count,
                           std::int64_t quietFrames)
{
    const std::vector<Segment> segments = soundingSegments(samples);
    // The count test comes first so that back() is not reached on an empty list, which holds for a
    // count of at least 1.
    return static_cast<int>(segments.size()) >= count &&
           static_cast<std::int64_t>(samples.size()) - 1 - segments.back().last >= quietFrames;
}

ToneMatch matchTone(std::span<const std::int16_t> recording, std::span<const std::int16_t> expected,
                    std::int64_t around, std::int64_t notBefore, int tolerance)
{
    // Frames outside the recording read as silence, so a tone may overhang either end.
    const auto recorded = [&](std::int64_t frame) -> int {
        return frame >= 0 && frame < static_cast<std::int64_t>(recording.size())
                   ? recording[static_cast<std::size_t>(frame)]
                   : 0;
    };
    const auto count = static_cast<std::int64_t>(expected.size());
    // A tone whose start was cut sounds first some milliseconds into itself:
    // search up to 50 ms before the first frame heard.
    constexpr std::int64_t kSearch = kRate / 20;
    // One more than the worst possible count, so the first offset tried is taken even if every
    // frame differs.
    ToneMatch best{around, count + 1, -1, 0};
    for (std::int64_t offset = std::max(notBefore, around - kSearch);
         offset <= around + kRate / 1000; ++offset) {
        std::int64_t mismatches = 0;
        // Stops once this offset can no longer win; on a tie the earlier offset stays.
        for (std::int64_t i = 0; i < count && mismatches < best.mismatches; ++i) {
            if (std::abs(recorded(offset + i) - expected[static_cast<std::size_t>(i)]) >
                tolerance) {
                ++mismatches;
            }
        }
        if (mismatches < best.mismatches) {
            best = {offset, mismatches, -1, 0};
        }
    }
    // The search may stop early and keeps no error sizes, so the winning offset is gone through
    // again in full. worstError also includes differences within the tolerance.
    for (std::int64_t i = 0; i < count; ++i) {
        const int error =
            std::abs(recorded(best.offset + i) - expected[static_cast<std::size_t>(i)]);
        best.worstError = std::max(best.worstError, error);
        if (error > tolerance && best.firstMismatch < 0) {
            best.firstMismatch = i;
        }
    }
    return best;
}

std::vector<ToneMatch> matchTones(std::span<const std::int16_t> recording,
                                  const std::vector<std::vector<std::int16_t>>& expected,
                                  int tolerance)
{
    std::vector<ToneMatch> matches;
    std::int64_t cursor = 0;
    const auto size = static_cast<std::int64_t>(recording.size());
    for (const std::vector<std::int16_t>& tone : expected) {
        std::int64_t first = cursor;
        while (first < size && recording[static_cast<std::size_t>(first)] == 0) {
            ++first;
        }
        if (first == size) {
            return {};
        }
        matches.push_back(matchTone(recording, tone, first, cursor, tolerance));
        // The next tone may not start before this one's full length has passed, even where its end
        // fades to zero.
        cursor = matches.back().offset + static_cast<std::int64_t>(tone.size());
    }
    return matches;
}

double zeroCrossingFrequency(std::span<const std::int16_t> samples, int sampleRate)
{
    // From the last negative sample to the next positive one, so that zeros
    // in between (a fade rounding to nothing) make no crossing of their own.
    double firstCrossing = 0.0;
    double lastCrossing = 0.0;
    int crossings = 0;
    std::size_t lastNegative = 0;
    bool negative = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] < 0) {
            lastNegative = i;
            negative = true;
        } else if (samples[i] > 0 && negative) {
            const double low = samples[lastNegative];
            const double high = samples[i];
            // Linear interpolation: -100 at frame 10 and 300 at frame 11 cross at 10 + 100/400 =
            // 10.25.
            const double at = static_cast<double>(lastNegative) +
                              static_cast<double>(i - lastNegative) * -low / (high - low);
            if (crossings == 0) {
                firstCrossing = at;
            }
            lastCrossing = at;
            ++crossings;
            negative = false;
        }
    }
    if (crossings < 2) {
        return 0.0;
    }
    // n crossings span n - 1 periods: 441 crossings over 48000 frames at 48000 Hz give 440 Hz.
    return (crossings - 1) * static_cast<double>(sampleRate) / (lastCrossing - firstCrossing);
}

} // namespace diapason::testing
