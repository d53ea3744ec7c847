// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What a waveOut device has played, from what it says: no device here, so
// that the decision can be checked from a table. Each of its two answers may
// run ahead of the loudspeaker: Windows gives a block back once its audio
// engine has taken it, into a buffer of its own; Wine's position counts what
// its sound server has taken (some 100 ms ahead of the blocks it gives back).
// What has played is what both say has.

#include "tonetiming.h"

#include <cstdint>
#include <optional>

namespace diapason {

// In frames of the stream since the device opened.
struct WaveOutPlayed
{
    // The device's position, its 32-bit count unwrapped.
    std::int64_t position = 0;
    // What has been played; it never goes back.
    std::int64_t played = 0;
};

// A position more than this far behind the blocks given back is one that does
// not move (a driver whose position is of no use), not an audio engine's
// buffer (some tens of milliseconds).
inline constexpr std::int64_t kPositionLagLimitFrames = kToneSampleRate / 5; // 200 ms

// `before` the last answer; `reading` the device's count in frames, which
// wraps around at `wrap` frames, or nothing when the device said nothing
// that reads as one (an error, a unit that is neither samples nor bytes);
// `returned` the frames of the blocks the device has given back; `written`
// the frames written to it. A reading past `written` makes no sense either:
// without a position that does, the blocks' return is what there is.
WaveOutPlayed advancePlayed(WaveOutPlayed before, std::optional<std::uint32_t> reading,
                            std::int64_t wrap, std::int64_t returned, std::int64_t written);

} // namespace diapason
