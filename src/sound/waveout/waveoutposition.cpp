// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waveoutposition.h"

#include <algorithm>

namespace diapason {

WaveOutPlayed advancePlayed(WaveOutPlayed before, std::optional<std::uint32_t> reading,
                            std::int64_t wrap, std::int64_t returned, std::int64_t written)
{
    const auto blocksOnly = [&] {
        return WaveOutPlayed{before.position, std::max(before.played, returned)};
    };
    if (!reading || wrap <= 0 || static_cast<std::int64_t>(*reading) >= wrap) {
        return blocksOnly();
    }
    std::int64_t position = before.position - before.position % wrap + *reading;
    if (position < before.position) {
        // Behind the last answer: the count has wrapped around, or (within
        // what has been written) the device went back a little, which a
        // position never does.
        position = position + wrap <= written ? position + wrap : before.position;
    }
    if (position > written) {
        return blocksOnly();
    }
    if (returned - position > kPositionLagLimitFrames) {
        return {position, std::max(before.played, returned)};
    }
    return {position, std::max(before.played, std::min(position, returned))};
}

} // namespace diapason
