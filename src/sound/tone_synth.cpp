// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_synth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace diapason {

namespace {

// 0.25 of full scale, -12 dBFS: clearly heard, and far from clipping even when
// the server mixes it with something else.
constexpr double kAmplitude = 0.25 * 32767.0;

// Long enough that the start and the end make no click, short enough that a
// 200 ms tone keeps its attack.
constexpr int kFadeMs = 4;

double envelope(std::int64_t frame, std::int64_t totalFrames, std::int64_t fadeFrames)
{
    const std::int64_t fromEdge = std::min(frame, totalFrames - 1 - frame);
    if (fadeFrames == 0 || fromEdge >= fadeFrames) {
        return 1.0;
    }
    const double x = static_cast<double>(fromEdge) / static_cast<double>(fadeFrames);
    return 0.5 * (1.0 - std::cos(std::numbers::pi * x));
}

} // namespace

bool isSoundableTone(std::int32_t frequencyHz, std::int32_t durationMs, int sampleRate)
{
    return frequencyHz > 0 && static_cast<std::int64_t>(frequencyHz) * 2 < sampleRate &&
           durationMs > 0;
}

std::int64_t toneFrameCount(std::int32_t durationMs, int sampleRate)
{
    if (durationMs <= 0) {
        return 0;
    }
    // Integer rounding: a double would be exact here too, but this needs no argument.
    return (static_cast<std::int64_t>(sampleRate) * durationMs + 500) / 1000;
}

void synthesizeToneFrames(std::int32_t frequencyHz, std::int64_t totalFrames,
                          std::int64_t firstFrame, std::span<std::int16_t> out, int sampleRate)
{
    const std::int64_t fadeFrames =
        std::min<std::int64_t>(toneFrameCount(kFadeMs, sampleRate), totalFrames / 2);
    // The phase is taken from (f * n) mod rate in integers, so that it stays
    // exact however long the tone: no accumulated drift, no loss of precision.
    const std::int64_t rate = sampleRate;
    const double radiansPerStep = 2.0 * std::numbers::pi / static_cast<double>(rate);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t frame = firstFrame + static_cast<std::int64_t>(i);
        if (frame < 0 || frame >= totalFrames) {
            out[i] = 0;
            continue;
        }
        const std::int64_t step = (static_cast<std::int64_t>(frequencyHz) * frame) % rate;
        const double value = kAmplitude * envelope(frame, totalFrames, fadeFrames) *
                             std::sin(radiansPerStep * static_cast<double>(step));
        out[i] = static_cast<std::int16_t>(std::lround(value));
    }
}

std::vector<std::int16_t> synthesizeTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                         int sampleRate)
{
    if (!isSoundableTone(frequencyHz, durationMs, sampleRate)) {
        return {};
    }
    const std::int64_t frames = toneFrameCount(durationMs, sampleRate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    synthesizeToneFrames(frequencyHz, frames, 0, samples, sampleRate);
    return samples;
}

ContinuousTone::ContinuousTone(std::int32_t frequencyHz, int sampleRate)
    : m_frequencyHz(frequencyHz), m_sampleRate(sampleRate),
      m_fadeFrames(toneFrameCount(kFadeMs, sampleRate))
{
}

void ContinuousTone::fadeOut()
{
    if (m_fadeOutLeft < 0) {
        m_fadeOutLeft = m_fadeFrames;
    }
}

void ContinuousTone::render(std::span<std::int16_t> out)
{
    const std::int64_t rate = m_sampleRate;
    const double radiansPerStep = 2.0 * std::numbers::pi / static_cast<double>(rate);
    // Of a tone longer than any fade: the rising half of the envelope only.
    const std::int64_t endless = std::numeric_limits<std::int64_t>::max() / 2;
    for (std::int16_t& sample : out) {
        if (m_fadeOutLeft == 0) {
            sample = 0;
            continue;
        }
        double gain = envelope(m_frame, endless, m_fadeFrames);
        if (m_fadeOutLeft > 0) {
            // The frames of a tone's end: its last one is the fade's first zero.
            --m_fadeOutLeft;
            gain = std::min(gain, envelope(m_fadeOutLeft, endless, m_fadeFrames));
        }
        sample = static_cast<std::int16_t>(std::lround(
            kAmplitude * gain * std::sin(radiansPerStep * static_cast<double>(m_phase))));
        // The same steps as a tone's (f * n) mod rate while the pitch stays.
        m_phase = (m_phase + m_frequencyHz % rate) % rate;
        ++m_frame;
    }
}

} // namespace diapason
