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

// However its device behaves, a tone's or a piece's call returns within its
// duration and this much more: a frozen server or a device that stops taking
// samples is given up in time. The window's report of a tone's end comes
// within the same bound, even from a call that never returns.
inline constexpr std::chrono::milliseconds kToneOverrunAtMost{250};

// How long `frames` last at kToneSampleRate, to the microsecond below.
constexpr std::chrono::steady_clock::duration framesToDuration(std::int64_t frames)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::microseconds(frames * 1'000'000 / kToneSampleRate));
}

} // namespace diapason
