// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The tones' time, the same in every output: the rate their frames are
// counted in, and what keeps two tones apart.

#include <chrono>
#include <cstdint>

namespace diapason {

inline constexpr int kToneSampleRate = 48000;

// Two tones are two tones: one that follows another at once starts this long
// after the other's end (2 ms), rather than running on from it with only the
// fades between.
inline constexpr std::int64_t kToneSeparationFrames = kToneSampleRate / 500;

// How long a loop piece carries on past its end, on every output, waiting for
// the next piece to join it: a tick late by 50 ms, a graph cycle at
// PipeWire's largest quantum and the server's reply all fit in it. The loop
// then fades out by itself, as the toggle's release would have it; a piece
// that comes later starts it again, fading in.
inline constexpr std::int64_t kCarryOnFrames = kToneSampleRate * 3 / 10; // 300 ms

// However its device behaves, a tone's or a piece's call returns within its
// duration and this much more: a frozen server or a device that stops taking
// samples is given up in time. The window's report of a tone's end comes
// within the same bound, even from a call that never returns.
inline constexpr std::chrono::milliseconds kToneOverrunAtMost{250};

// How many frames play in `time` at kToneSampleRate, rounded down.
constexpr std::int64_t durationToFrames(std::chrono::steady_clock::duration time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time).count() * kToneSampleRate /
           1'000'000;
}

// How long `frames` last at kToneSampleRate, to the microsecond below.
constexpr std::chrono::steady_clock::duration framesToDuration(std::int64_t frames)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::microseconds(frames * 1'000'000 / kToneSampleRate));
}

} // namespace diapason
