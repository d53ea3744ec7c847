// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winconsole.h"

#include "tonesilent.h"
#include "tonesystem.h"
#include "wintext.h"

// shellapi.h needs the types of windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace diapason {

std::vector<std::string> commandLineArguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** const words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) {
        return {"diapason"};
    }
    for (int i = 0; i < count; ++i) {
        arguments.push_back(utf8FromWide(words[i]));
    }
    LocalFree(words);
    return arguments;
}

namespace {

bool writeTo(DWORD which, std::string_view text)
{
    HANDLE const handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = wideFromUtf8(text);
        DWORD written = 0;
        return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                             nullptr) != 0 &&
               written == wide.size();
    }
    DWORD written = 0;
    return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
               0 &&
           written == text.size();
}

} // namespace

TerminalStreams consoleStreams()
{
    return {[](std::string_view text) { return writeTo(STD_OUTPUT_HANDLE, text); },
            [](std::string_view text) { return writeTo(STD_ERROR_HANDLE, text); }};
}

int answerInTerminal(const CommandLine& command)
{
    // Without --play no sound device is opened at all: a conversion in a
    // console must not wait for one, nor hear from its driver.
    if (!command.play) {
        SilentToneOutput silence;
        return runInTerminal(command, silence, consoleStreams());
    }
    const auto tone = makeSystemToneOutput(DeviceOpening::AtOnce);
    return runInTerminal(command, *tone, consoleStreams());
}

} // namespace diapason
