// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

namespace diapason {

// For machines without a sound server: keeps each tone's duration, in silence,
// so the program paces itself the same everywhere.
class SilentToneOutput final : public ToneOutput
{
public:
    void play(std::int32_t frequencyHz, std::int32_t durationMs) override;
};

} // namespace diapason
