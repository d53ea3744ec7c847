// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// diapason.com, the console program beside diapason.exe: cmd.exe and
// PowerShell find "diapason" here first, so a terminal action answers in the
// console and the prompt comes back with its exit status. Asked for the
// window, it starts diapason.exe with the same command line and returns at
// once; the Start menu starts diapason.exe itself, and no console appears.

#include "commandline.h"
#include "userlocale.h"
#include "winconsole.h"
#include "winsoundlog.h"

#include <string>
#include <windows.h>

namespace {

std::wstring windowProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t dot = path.find_last_of(L'.');
    const std::size_t slash = path.find_last_of(L"\\/");
    if (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash)) {
        path.resize(dot);
    }
    return path + L".exe";
}

int openWindow()
{
    const std::wstring program = windowProgram();
    std::wstring commandLine = GetCommandLineW();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (program.empty() || !CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                           FALSE, 0, nullptr, nullptr, &startup, &process)) {
        return diapason::reportWindowProgramNotStarted(diapason::consoleStreams());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return diapason::kExitOk;
}

} // namespace

int wmain()
{
    diapason::installSoundLogFromEnvironment();
    const diapason::CommandLine command = diapason::parseCommandLine(
        diapason::commandLineArguments(), diapason::userDecimalSeparator());
    if (command.action == diapason::CommandLine::Action::Window) {
        return openWindow();
    }
    return diapason::answerInTerminal(command);
}
