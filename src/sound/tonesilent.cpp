// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesilent.h"

namespace diapason {

std::optional<SilentToneOutput::Clock::time_point>
SilentToneOutput::sound(std::int32_t /*frequencyHz*/, std::int32_t durationMs, bool /*piece*/)
{
    return Clock::now() + std::chrono::milliseconds(durationMs);
}

} // namespace diapason
