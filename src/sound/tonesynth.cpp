// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesynth.h"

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

// Below this a tone is no pitch but a slow swing of the loudspeaker, which the
// short fade would end near full level: a thump. Such a tone fades in and out
// over its whole length instead (1 Hz, the first digit of 196, included).
constexpr std::int32_t kLowestHeardHz = 20;

// The rich timbre's harmonics: up to the eighth, which keeps the tone bright
// without turning it into a buzz, and each below this fraction of the sample
// rate (9/20), where it neither folds back nor meets the converter's filter.
constexpr int kHarmonics = 8;
constexpr std::int64_t kCutNumerator = 9;
constexpr std::int64_t kCutDenominator = 20;

// One sample's waveform, the envelope aside, from the fundamental's phase
// in 1/rate of a cycle. The pure sine is the same expression as ever, so that
// its samples stay what they were.
class Waveform
{
public:
    Waveform(std::int32_t frequencyHz, std::int64_t rate, Timbre timbre)
        : m_rate(rate), m_radiansPerStep(2.0 * std::numbers::pi / static_cast<double>(rate))
    {
        if (timbre != Timbre::Rich) {
            return;
        }
        // The fundamental always, however high: a note above the cut is a sine.
        double power = 1.0;
        while (m_harmonics < kHarmonics) {
            const std::int64_t n = m_harmonics + 1;
            if (n * frequencyHz * kCutDenominator >= kCutNumerator * rate) {
                break;
            }
            power += 1.0 / static_cast<double>(n * n);
            ++m_harmonics;
        }
        // Scaled to the sine's power: switching timbre keeps the loudness.
        m_scale = 1.0 / std::sqrt(power);
    }

    int harmonics() const { return m_harmonics; }

    // How many of the harmonics could be played at `frequencyHz` instead,
    // none of them folding back past half the rate.
    int harmonicsBelowFoldAt(std::int32_t frequencyHz) const
    {
        int n = 1;
        while (n < m_harmonics && (n + 1) * std::int64_t{frequencyHz} * 2 < m_rate) {
            ++n;
        }
        return n;
    }

    double operator()(std::int64_t step) const
    {
        if (m_harmonics == 1) {
            return std::sin(m_radiansPerStep * static_cast<double>(step));
        }
        return harmonicsBetween(1, m_harmonics, step);
    }

    // Harmonics first to last alone, at the whole shape's scale.
    double harmonicsBetween(int first, int last, std::int64_t step) const
    {
        // Harmonic n's phase is n times the fundamental's, exact in integers.
        double sum = 0.0;
        for (int n = first; n <= last; ++n) {
            const std::int64_t stepN = (n * step) % m_rate;
            sum += std::sin(m_radiansPerStep * static_cast<double>(stepN)) / n;
        }
        return m_scale * sum;
    }

private:
    std::int64_t m_rate;
    double m_radiansPerStep;
    int m_harmonics = 1;
    double m_scale = 1.0;
};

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
                          std::int64_t firstFrame, std::span<std::int16_t> out, int sampleRate,
                          Timbre timbre)
{
    const std::int64_t fadeFrames =
        frequencyHz < kLowestHeardHz
            ? totalFrames / 2
            : std::min<std::int64_t>(toneFrameCount(kFadeMs, sampleRate), totalFrames / 2);
    // The phase is taken from (f * n) mod rate in integers, so that it stays
    // exact however long the tone: no accumulated drift, no loss of precision.
    const std::int64_t rate = sampleRate;
    const Waveform waveform(frequencyHz, rate, timbre);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t frame = firstFrame + static_cast<std::int64_t>(i);
        if (frame < 0 || frame >= totalFrames) {
            out[i] = 0;
            continue;
        }
        const std::int64_t step = (static_cast<std::int64_t>(frequencyHz) * frame) % rate;
        const double value = kAmplitude * envelope(frame, totalFrames, fadeFrames) * waveform(step);
        out[i] = static_cast<std::int16_t>(std::lround(value));
    }
}

ContinuousTone::ContinuousTone(std::int32_t frequencyHz, int sampleRate, Timbre timbre)
    : m_sampleRate(sampleRate), m_fadeFrames(toneFrameCount(kFadeMs, sampleRate)),
      m_frequencyHz(frequencyHz), m_timbre(timbre)
{
}

void ContinuousTone::change(std::int64_t frame, std::int32_t frequencyHz, Timbre timbre)
{
    // A waveform of another shape (another timbre, or harmonics that leave or
    // come at the new pitch) would jump where the phase does not: the old
    // shape is crossfaded into the new one, at the new pitch, over a fade.
    const std::int64_t rate64 = m_sampleRate;
    m_blendFrom.reset();
    if (timbre != m_timbre || Waveform(m_frequencyHz, rate64, m_timbre).harmonics() !=
                                  Waveform(frequencyHz, rate64, timbre).harmonics()) {
        m_blendFrom = Shape{m_frequencyHz, m_timbre};
    }
    const std::int64_t rate = m_sampleRate;
    m_phase =
        (m_phase + (static_cast<std::int64_t>(m_frequencyHz) * (frame - m_since)) % rate) % rate;
    m_since = frame;
    m_frequencyHz = frequencyHz;
    m_timbre = timbre;
}

void ContinuousTone::render(std::int64_t first, std::span<std::int16_t> out) const
{
    const std::int64_t rate = m_sampleRate;
    const Waveform waveform(m_frequencyHz, rate, m_timbre);
    // The old shape fades out at the new pitch, but for its harmonics that
    // would fold back there: those fade out at the pitch they had, so that
    // the join's first frame is still the old tone's own.
    const Waveform before =
        m_blendFrom ? Waveform(m_blendFrom->frequencyHz, rate, m_blendFrom->timbre) : waveform;
    const int beforeAtNewPitch = before.harmonicsBelowFoldAt(m_frequencyHz);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::int64_t frame = first + static_cast<std::int64_t>(i);
        if (m_end >= 0 && frame >= m_end + m_fadeFrames) {
            out[i] = 0; // faded out: the silence written after it costs nothing to make
            continue;
        }
        double level = 1.0;
        if (frame < m_fadeFrames) {
            level = envelope(frame, frame + m_fadeFrames + 1, m_fadeFrames);
        }
        if (m_end >= 0 && frame >= m_end) {
            // As the last kFadeMs of a tone that ends at m_end + fade.
            const std::int64_t total = m_end + m_fadeFrames;
            level = frame >= total ? 0.0 : std::min(level, envelope(frame, total, m_fadeFrames));
        }
        const std::int64_t step =
            (m_phase + (static_cast<std::int64_t>(m_frequencyHz) * (frame - m_since)) % rate) %
            rate;
        const std::int64_t sinceChange = frame - m_since;
        if (m_blendFrom && sinceChange < m_fadeFrames) {
            const double x =
                0.5 * (1.0 - std::cos(std::numbers::pi * static_cast<double>(sinceChange) /
                                      static_cast<double>(m_fadeFrames)));
            const std::int64_t oldStep =
                (m_phase +
                 (static_cast<std::int64_t>(m_blendFrom->frequencyHz) * sinceChange) % rate) %
                rate;
            const double old =
                before.harmonicsBetween(1, beforeAtNewPitch, step) +
                before.harmonicsBetween(beforeAtNewPitch + 1, before.harmonics(), oldStep);
            const double blended = (1.0 - x) * old + x * waveform(step);
            out[i] = static_cast<std::int16_t>(std::lround(kAmplitude * level * blended));
            continue;
        }
        out[i] = static_cast<std::int16_t>(std::lround(kAmplitude * level * waveform(step)));
    }
}

std::vector<std::int16_t> synthesizeTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                         int sampleRate, Timbre timbre)
{
    if (!isSoundableTone(frequencyHz, durationMs, sampleRate)) {
        return {};
    }
    const std::int64_t frames = toneFrameCount(durationMs, sampleRate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames));
    synthesizeToneFrames(frequencyHz, frames, 0, samples, sampleRate, timbre);
    return samples;
}

void ContinuousToneStream::setToneAt(std::int64_t frame, std::int32_t frequencyHz, Timbre timbre)
{
    // Taken by render() once it has got to its frame: at once, if it has.
    const std::int64_t after = m_changes.empty() ? m_frame : m_changes.back().at;
    m_changes.push_back({std::max(frame, after), frequencyHz, timbre});
}

void ContinuousToneStream::fadeOutAt(std::int64_t frame)
{
    if (m_tone.end() < 0) {
        m_tone.endAt(std::max(frame, m_frame));
    }
}

std::int64_t ContinuousToneStream::fadeOutLeft() const
{
    if (m_tone.end() < 0) {
        return -1;
    }
    return std::max<std::int64_t>(0, m_tone.end() + m_tone.fadeFrames() - m_frame);
}

void ContinuousToneStream::render(std::span<std::int16_t> out)
{
    while (!out.empty()) {
        if (!m_changes.empty() && m_changes.front().at <= m_frame) {
            const Change change = m_changes.front();
            m_changes.pop_front();
            m_tone.change(m_frame, change.frequencyHz, change.timbre);
            continue;
        }
        const std::int64_t upTo =
            m_changes.empty() ? std::numeric_limits<std::int64_t>::max() : m_changes.front().at;
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(out.size()), upTo - m_frame));
        m_tone.render(m_frame, out.first(count));
        m_frame += static_cast<std::int64_t>(count);
        out = out.subspan(count);
    }
}

} // namespace diapason
