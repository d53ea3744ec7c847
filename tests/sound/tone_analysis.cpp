// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_analysis.h"

#include <cstdlib>

namespace diapason::testing {

// Finds tones in 16-bit samples by amplitude and measures their pitch in the time domain, with no
// state kept between calls. The segment search makes one pass, opening a segment at a sample
// beyond the threshold on either side of zero and stretching it while later ones follow closely
// enough; silence gives an empty list. The finished-sound check builds on that search with its
// default limits, while the pitch measurement reads the samples it is given directly.
std::vector<Segment> soundingSegments(std::span<const std::int16_t> samples, int threshold,
                                      std::int64_t minQuietFrames)
{
    std::vector<Segment> segments;
    const auto count = static_cast<std::int64_t>(samples.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if (std::abs(samples[static_cast<std::size_t>(i)]) <= threshold) {
            continue;
        }
        // With the default 48, a segment last loud at frame 100 still takes in frame 148 (47 quiet
        // frames between), but frame 149 starts a new one.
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
    // A count of at least 1 is required, since the size test is what keeps back() off an empty
    // list.
    return static_cast<int>(segments.size()) >= count &&
           static_cast<std::int64_t>(samples.size()) - 1 - segments.back().last >= quietFrames;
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
            // Samples of -100 at frame 10 and 300 at frame 11 cross at 10 + 100/400 = 10.25.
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
    // N crossings span N - 1 periods: 441 crossings over 48000 frames at 48000 Hz give 440 Hz.
    return (crossings - 1) * static_cast<double>(sampleRate) / (lastCrossing - firstCrossing);
}

} // namespace diapason::testing
