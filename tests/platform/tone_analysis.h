#pragma once

// Measurements on recorded or synthesised samples, made the way one would on
// a scope: where the sound is, and its pitch from zero crossings.

#include <cstdint>
#include <span>
#include <vector>

namespace diapason::testing {

inline constexpr int kRate = 48000;

struct Segment
{
    std::int64_t first; // first frame above the threshold
    std::int64_t last;  // last frame above the threshold
    std::int64_t frames() const { return last - first + 1; }
    double milliseconds() const { return static_cast<double>(frames()) * 1000.0 / kRate; }
};

// Runs of sound, split wherever at least minQuietFrames frames stay within the
// threshold (a sine passes zero far quicker than that).
std::vector<Segment> soundingSegments(std::span<const std::int16_t> samples,
                                      int threshold = 8, std::int64_t minQuietFrames = 48);

// Whether the samples end with a sound followed by quietFrames of silence.
bool endsWithFinishedSound(std::span<const std::int16_t> samples, int count,
                           std::int64_t quietFrames = 960);

// Frequency from the rising zero crossings, each placed by linear interpolation
// between the samples either side of zero.
double zeroCrossingFrequency(std::span<const std::int16_t> samples, int sampleRate = kRate);

} // namespace diapason::testing
