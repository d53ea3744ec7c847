// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesilent.h"

#include "tonesynth.h"

#include <chrono>
#include <thread>

namespace diapason {

void SilentToneOutput::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    // Same timing as a sounding output: what it would not sound takes no time.
    if (isSoundableTone(frequencyHz, durationMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
    }
}

} // namespace diapason
