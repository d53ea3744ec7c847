// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_system.h"

#if defined(DIAPASON_TONE_WAVEOUT)
#include "tone_waveout.h"
#elif defined(DIAPASON_TONE_PULSE)
#include "tone_pulse.h"
#else
#include "tone_silent.h"
#endif

namespace diapason {

std::unique_ptr<ToneOutput> makeSystemToneOutput()
{
#if defined(DIAPASON_TONE_WAVEOUT)
    // Opened at the first tone; without a device each tone is silence.
    return std::make_unique<WaveOutToneOutput>();
#elif defined(DIAPASON_TONE_PULSE)
    // No check for a server first: while none answers, this output keeps each
    // tone's time in silence, and it takes up a server that appears later from
    // the next tone on.
    return std::make_unique<PulseToneOutput>();
#else
    return std::make_unique<SilentToneOutput>();
#endif
}

} // namespace diapason
