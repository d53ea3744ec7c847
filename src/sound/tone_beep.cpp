// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_beep.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace diapason {

void BeepToneOutput::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    // A negative duration would become a wait of weeks once made unsigned.
    if (durationMs <= 0) {
        return;
    }
    // Frequencies Beep cannot sound make it fail at once; that is silence.
    static_cast<void>(::Beep(static_cast<DWORD>(frequencyHz), static_cast<DWORD>(durationMs)));
}

} // namespace diapason
