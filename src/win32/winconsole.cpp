// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winconsole.h"

#include "tonesilent.h"
#include "tonesystem.h"
#include "winsettings.h"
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

std::string windowsLines(std::string_view text)
{
    std::string lines;
    lines.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            lines += '\r';
        }
        lines += text[i];
    }
    return lines;
}

std::string inCodePage(std::string_view utf8, unsigned int codePage)
{
    if (codePage == CP_UTF8 || utf8.empty()) {
        return std::string(utf8);
    }
    const std::wstring wide = wideFromUtf8(utf8);
    const int wideLength = static_cast<int>(wide.size());
    // Code pages such as UTF-7 take no flags at all.
    DWORD flags = WC_NO_BEST_FIT_CHARS;
    int length =
        WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length == 0) {
        flags = 0;
        length = WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0, nullptr,
                                     nullptr);
    }
    if (length == 0) {
        // A code page Windows does not know: the text as it is rather than none.
        return std::string(utf8);
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), wideLength, bytes.data(), length, nullptr,
                        nullptr);
    return bytes;
}

namespace {

// What `type` and PowerShell decode redirected output with.
unsigned int redirectedCodePage()
{
    const UINT console = GetConsoleOutputCP();
    return console != 0 ? console : GetOEMCP();
}

// The answers say their lines with a line feed, as on Linux; a console, a
// file and a pipe all get Windows' CR LF.
bool writeTo(DWORD which, std::string_view answer)
{
    const std::string text = windowsLines(answer);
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
    const std::string bytes = inCodePage(text, redirectedCodePage());
    DWORD written = 0;
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) !=
               0 &&
           written == bytes.size();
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
    const WinTimbreStore stored;
    if (!command.play) {
        SilentToneOutput silence;
        return runInTerminal(command, silence, stored, consoleStreams());
    }
    const auto tone = makeSystemToneOutput(DeviceOpening::AtOnce);
    return runInTerminal(command, *tone, stored, consoleStreams());
}

} // namespace diapason
