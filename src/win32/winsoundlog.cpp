// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winsoundlog.h"

#include "soundlog.h"
#include "winconsole.h"

#include <string>
#include <windows.h>

namespace diapason {

namespace {

constexpr wchar_t kVariable[] = L"DIAPASON_SOUND_LOG";

// From the device's thread as from the window's: each line is one write.
void toStandardError(std::string_view line)
{
    consoleStreams().err("diapason.sound: " + std::string(line) + "\n");
}

} // namespace

void installSoundLogFromEnvironment()
{
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(kVariable, value, 8);
    if (length == 0 || (length == 1 && value[0] == L'0')) {
        return;
    }
    setSoundLog(&toStandardError);
}

} // namespace diapason
