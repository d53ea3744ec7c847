// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace diapason {

// Sends the sound layer's lines to the Qt logging category diapason.sound,
// off by default: QT_LOGGING_RULES="diapason.sound.info=true" shows them.
void installSoundLogging();

} // namespace diapason
