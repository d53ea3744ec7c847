// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesystem.h"

#if defined(DIAPASON_TONE_WAVEOUT)
#include "waveout/tonewaveout.h"
#elif defined(DIAPASON_TONE_PULSE)
#include "pulse/tonepulse.h"
#else
#include "tonesilent.h"
#endif

namespace diapason {

std::unique_ptr<ToneOutput> makeSystemToneOutput([[maybe_unused]] DeviceOpening opening)
{
#if defined(DIAPASON_TONE_WAVEOUT)
    // Opened at once, a window's first tone finds the device open, and the
    // console's --play waits out its opening rather than being silent.
    // Without a device each tone is silence.
    WaveOutToneOutput::Options options;
    options.openAtOnce = opening == DeviceOpening::AtOnce;
    return std::make_unique<WaveOutToneOutput>(options);
#elif defined(DIAPASON_TONE_PULSE)
    // No check for a server first: while none answers, this output keeps each
    // tone's time in silence, and it takes up a server that appears later from
    // the next tone on.
    return std::make_unique<PulseToneOutput>();
#else
    return std::make_unique<SilentToneOutput>();
#endif
}

void endSystemTonesNow([[maybe_unused]] std::chrono::steady_clock::time_point giveUpAt)
{
#if defined(DIAPASON_TONE_PULSE)
    PulseToneOutput::endEveryOutputNow(giveUpAt);
#endif
}

} // namespace diapason
