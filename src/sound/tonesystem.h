// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The sound layer: tone synthesis and the outputs that play it on each
// system. It knows core's ToneOutput and nothing else of the program, and
// no Qt: anything that wants a tone links this library alone.

#include "services.h"

#include <chrono>
#include <memory>

namespace diapason {

// When the output opens its sound device. A window or a --play, whose tone
// comes soon, opens it at once (waveOut's takes a while: Wine's first, some
// 350 ms); an output that may never sound, at its first tone. PulseAudio's
// connection is made at the first tone either way: a local server answers
// within milliseconds.
enum class DeviceOpening { AtOnce, AtFirstTone };

// The tone output the program uses on this system.
std::unique_ptr<ToneOutput> makeSystemToneOutput(DeviceOpening opening);

// The program's end forced from a thread of its own while the window's may
// be held anywhere: what the system's outputs sound ends
// as soon as it can, a loop fading out, and they sound nothing after it.
// Returns by `giveUpAt`. On Linux only (PulseToneOutput::endNow): a Windows
// window is never ended by a signal.
void endSystemTonesNow(std::chrono::steady_clock::time_point giveUpAt);

} // namespace diapason
