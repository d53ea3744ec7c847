// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the tone outputs say why a tone is silent: one line per change of
// their state (PulseAudio's: library missing, connected, stream ready,
// connection lost, not taken by its deadline, corked; waveOut's: the device
// open or not, a block refused, the device given up). Nowhere by default;
// the Qt program points it at its logging (src/platform), a test at a list.
// Lines may come from any thread.

#include <string_view>

namespace diapason {

using SoundLogSink = void (*)(std::string_view line);

// nullptr: nowhere again.
void setSoundLog(SoundLogSink sink);

void soundLog(std::string_view line);

} // namespace diapason
