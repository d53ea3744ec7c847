// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The samples of a tone, computed apart from any sound server so that pitch,
// length and envelope can be checked without one.

#include "services.h"
#include "tonetiming.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace diapason {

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
                          int sampleRate = kToneSampleRate, Timbre timbre = Timbre::Pure);

// A tone that goes on and changes pitch without a break: each new pitch takes
// the phase on from where the last one left it, every harmonic's with it, so
// the waveform stays continuous; a new timbre takes the phase on too, and a
// new shape of waveform (another timbre, a harmonic that leaves or comes at
// the new pitch) is crossfaded in over a fade's length rather than jump. Frame 0 fades in as a
// tone's first frame does; once an end is set, it fades out there as a tone's end does, and is
// silence after. Of one pitch, and set to end fadeFrames() before a tone's end (the frame after its
// last), it is that tone as synthesizeTone makes it, sample for sample.
class ContinuousTone
{
public:
    explicit ContinuousTone(std::int32_t frequencyHz, int sampleRate = kToneSampleRate,
                            Timbre timbre = Timbre::Pure);

    // From `frame` on, at no earlier frame than the last change.
    void changePitch(std::int64_t frame, std::int32_t frequencyHz)
    {
        change(frame, frequencyHz, m_timbre);
    }
    void change(std::int64_t frame, std::int32_t frequencyHz, Timbre timbre);
    // The fade-out's first frame; silence from fadeFrames() after it.
    void endAt(std::int64_t frame) { m_end = frame; }
    // The fade-out's first frame, -1 while no end is set.
    std::int64_t end() const { return m_end; }
    std::int64_t fadeFrames() const { return m_fadeFrames; }
    std::int32_t frequency() const { return m_frequencyHz; }
    Timbre timbre() const { return m_timbre; }

    // Frames [first, first + out.size()), none before the last change.
    void render(std::int64_t first, std::span<std::int16_t> out) const;

private:
    int m_sampleRate;
    std::int64_t m_fadeFrames;
    std::int32_t m_frequencyHz;
    Timbre m_timbre;
    // Where the pitch last changed, and the phase there in 1/rate of a cycle.
    std::int64_t m_since = 0;
    std::int64_t m_phase = 0;
    std::int64_t m_end = -1;
    // What the last change crossfades from over its first fadeFrames().
    struct Shape
    {
        std::int32_t frequencyHz;
        Timbre timbre;
    };
    std::optional<Shape> m_blendFrom;
};

// The whole tone, mono 16-bit, from phase 0 at the loudness of a sine at
// about -12 dBFS, faded in and out with a raised cosine over 4 ms, or over its
// whole length below 20 Hz. Pure, that sine; rich, the fundamental with its
// harmonics 2 to 8 at 1/n of its amplitude (a sawtooth's), those at or above
// 0.45 of the sample rate left out so that none folds back: the highest notes
// are sines. Empty when the request cannot be sounded.
std::vector<std::int16_t> synthesizeTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                         int sampleRate = kToneSampleRate,
                                         Timbre timbre = Timbre::Pure);

// A ContinuousTone rendered frame after frame, for an output that hands its
// device one block after another: a change of pitch or the fade-out takes
// effect from the next frame rendered, or from a frame further on that it is
// given (a loop's piece queued before the one before it has all been
// rendered begins where that one ends).
class ContinuousToneStream
{
public:
    explicit ContinuousToneStream(std::int32_t frequencyHz, int sampleRate = kToneSampleRate,
                                  Timbre timbre = Timbre::Pure)
        : m_tone(frequencyHz, sampleRate, timbre)
    {
    }

    void setFrequency(std::int32_t frequencyHz) { setTone(frequencyHz, m_tone.timbre()); }
    void setTone(std::int32_t frequencyHz, Timbre timbre)
    {
        setToneAt(m_frame, frequencyHz, timbre);
    }
    // From the stream's `frame` on, or from the next frame rendered if that
    // is later; after every change asked for before it.
    void setToneAt(std::int64_t frame, std::int32_t frequencyHz, Timbre timbre);
    // The pitch and timbre of the frames rendered last.
    std::int32_t frequency() const { return m_tone.frequency(); }
    Timbre timbre() const { return m_tone.timbre(); }
    // The frames rendered so far.
    std::int64_t rendered() const { return m_frame; }
    // The next frames rendered are the fade-out.
    void fadeOut() { fadeOutAt(m_frame); }
    // The fade-out from the stream's `frame` on, or from the next frame
    // rendered if that is later; a fade-out already set stays.
    void fadeOutAt(std::int64_t frame);
    bool finished() const { return fadeOutLeft() == 0; }
    // Frames still to render until the fade-out has ended, those before it
    // when it was asked for further on included; -1 before one is asked for.
    std::int64_t fadeOutLeft() const;
    void render(std::span<std::int16_t> out);

private:
    struct Change
    {
        std::int64_t at;
        std::int32_t frequencyHz;
        Timbre timbre;
    };
    ContinuousTone m_tone;
    std::int64_t m_frame = 0;
    std::deque<Change> m_changes; // ahead of m_frame, in order
};

} // namespace diapason
