// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

namespace diapason {

// Windows: the kernel's own beep, which blocks for the tone's duration.
class BeepToneOutput final : public ToneOutput
{
public:
    void play(std::int32_t frequencyHz, std::int32_t durationMs) override;
};

} // namespace diapason
