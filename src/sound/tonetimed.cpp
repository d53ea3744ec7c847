// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonetimed.h"

#include "tonesynth.h"

#include <thread>

namespace diapason {

namespace {

// A sleep may end a little early (Wine's do, by some microseconds).
void waitUntil(std::optional<std::chrono::steady_clock::time_point> endsAt)
{
    while (endsAt && std::chrono::steady_clock::now() < *endsAt) {
        std::this_thread::sleep_until(*endsAt);
    }
}

} // namespace

void TimedToneOutput::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    if (isSoundableTone(frequencyHz, durationMs)) {
        waitUntil(sound(frequencyHz, durationMs, false));
    }
}

void TimedToneOutput::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    if (isSoundableTone(frequencyHz, durationMs)) {
        waitUntil(sound(frequencyHz, durationMs, true));
    } else {
        endLoop();
    }
}

} // namespace diapason
