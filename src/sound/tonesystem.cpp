// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesystem.h"

#if defined(DIAPASON_TONE_WAVEOUT)
#include "tonewaveout.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#elif defined(DIAPASON_TONE_PULSE)
#include "tonepulse.h"
#else
#include "tonesilent.h"
#endif

namespace diapason {

#if defined(DIAPASON_TONE_WAVEOUT)
namespace {

// Whether this executable is a window program (its header's subsystem), not
// a console one.
bool isWindowProgram()
{
    const auto* image = reinterpret_cast<const unsigned char*>(::GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI;
}

} // namespace
#endif

std::unique_ptr<ToneOutput> makeSystemToneOutput()
{
#if defined(DIAPASON_TONE_WAVEOUT)
    // A window opens the device at once, so that its first tone finds it
    // open; a console program, which answers most commands without a tone,
    // at its first tone. Without a device each tone is silence.
    WaveOutToneOutput::Options options;
    options.openAtOnce = isWindowProgram();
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

} // namespace diapason
