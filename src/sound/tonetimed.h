// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace diapason {

// What every tone output does alike: a request that cannot sound
// (isSoundableTone) is silence that takes no time, and a loop piece of it
// ends the loop, as a tick that finds no number does; every other keeps its
// time, however the output fares, so that the program paces itself the same
// with sound and without.
class TimedToneOutput : public ToneOutput
{
public:
    void play(std::int32_t frequencyHz, std::int32_t durationMs) final;
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) final;

protected:
    using Clock = std::chrono::steady_clock;

    // Sounds a request that can sound, or fails to; when its time ends, which
    // the call then waits for, or nothing when it may return at once (a loop
    // piece all queued on a device that plays out what it holds).
    virtual std::optional<Clock::time_point> sound(std::int32_t frequencyHz,
                                                   std::int32_t durationMs, bool piece) = 0;
};

} // namespace diapason
