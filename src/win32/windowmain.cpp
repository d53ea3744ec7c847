// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// diapason.exe, the window: reads the command line on the shared parser,
// then builds the tone output and the window and runs until it is closed.
// Started from a console with a terminal action, it answers in that console
// (diapason.com is what a console finds first, and waits for).

#include "accessiblenames.h"
#include "commandline.h"
#include "mainwindow.h"
#include "timbrechoice.h"
#include "tonereports.h"
#include "tonesystem.h"
#include "userlocale.h"
#include "winconsole.h"
#include "windowcalls.h"
#include "winsettings.h"
#include "winsoundlog.h"

#include <commctrl.h>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/, int show)
{
    diapason::installSoundLogFromEnvironment();
    const diapason::CommandLine command = diapason::parseCommandLine(
        diapason::commandLineArguments(), diapason::userDecimalSeparator());
    if (command.action != diapason::CommandLine::Action::Window) {
        // The answer goes where the standard handles point; started from a
        // console without them, into that console.
        if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr) {
            AttachConsole(ATTACH_PARENT_PROCESS);
        }
        return diapason::answerInTerminal(command);
    }

    const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                           ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    diapason::startAccessibleTexts();

    const auto system = diapason::makeSystemToneOutput(diapason::DeviceOpening::AtOnce);
    // Tones start and return at once; their ends come through the window's
    // message loop. The calls outlive the output, whose threads post them.
    diapason::WindowCalls calls;
    diapason::ToneReports tone(
        *system, [&calls](std::function<void()> call) { calls.post(std::move(call)); });
    // Said where diapason.exe has a standard error (redirected by whoever
    // started it); the window has no console of its own to say it in.
    diapason::WinTimbreStore timbreStore([](std::string_view where, std::string_view why) {
        diapason::reportSettingNotStored(where, why, diapason::consoleStreams());
    });
    diapason::TimbreChoice timbre(tone, timbreStore, command.timbre);
    diapason::MainWindow window(instance, tone, calls, command.reference);
    window.useTimbreChoice(timbre);
    if (!window.create(show)) {
        return diapason::reportNoWindow(diapason::consoleStreams());
    }
    return window.run();
}
