// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace diapason {

// Why a tone is silent, for a Windows user: with DIAPASON_SOUND_LOG set (to
// anything but empty or 0), the tone output's reasons, one line per change
// of its state, go to standard error ("diapason.sound: waveOut: ..."), as
// the diapason.sound logging category does on Linux.
void installSoundLogFromEnvironment();

} // namespace diapason
