// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The samples of a tone, computed apart from any sound server so that pitch,
// length and envelope can be checked without one.

#include <cstdint>
#include <span>
#include <vector>

namespace diapason {

inline constexpr int kToneSampleRate = 48000;

// A tone is sounded only below half the sample rate, where the sine does not
// alias, and for a positive duration; every other request is silence that
// takes no time.
bool isSoundableTone(std::int32_t frequencyHz, std::int32_t durationMs,
                     int sampleRate = kToneSampleRate);

// round(sampleRate * durationMs / 1000), 0 for durations of 0 or less.
std::int64_t toneFrameCount(std::int32_t durationMs, int sampleRate = kToneSampleRate);

// Frames [firstFrame, firstFrame + out.size()) of a tone of totalFrames frames,
// so that a long tone can be produced piece by piece without a seam.
void synthesizeToneFrames(std::int32_t frequencyHz, std::int64_t totalFrames,
                          std::int64_t firstFrame, std::span<std::int16_t> out,
                          int sampleRate = kToneSampleRate);

// The whole tone, mono 16-bit: a sine from phase 0 at about -12 dBFS, faded in
// and out with a raised cosine. Empty when the request cannot be sounded.
std::vector<std::int16_t> synthesizeTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                         int sampleRate = kToneSampleRate);

// The loop's tone: one sine that carries on across changes of pitch, the
// phase continuous at each change. It starts at phase 0 faded in, as a tone
// does (its first samples are those of a tone of the same pitch), and when
// asked to end fades out as a tone's end does, then renders silence.
class ContinuousTone
{
public:
    explicit ContinuousTone(std::int32_t frequencyHz, int sampleRate = kToneSampleRate);

    // From the next frame rendered on.
    void setFrequency(std::int32_t frequencyHz) { m_frequencyHz = frequencyHz; }
    std::int32_t frequency() const { return m_frequencyHz; }
    // The next frames rendered are the fade-out.
    void fadeOut();
    bool finished() const { return m_fadeOutLeft == 0; }
    // Frames of the fade-out still to render; -1 before fadeOut().
    std::int64_t fadeOutLeft() const { return m_fadeOutLeft; }
    void render(std::span<std::int16_t> out);

private:
    std::int32_t m_frequencyHz;
    int m_sampleRate;
    std::int64_t m_fadeFrames;
    std::int64_t m_phase = 0; // in 1/sampleRate of a turn
    std::int64_t m_frame = 0;
    std::int64_t m_fadeOutLeft = -1; // -1: not fading out
};

} // namespace diapason
