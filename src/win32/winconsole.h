// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the two Windows programs share on the command line: the arguments
// as UTF-8 for the one parser of both builds, and the terminal's answers
// written as a Windows console wants them.

#include "commandline.h"

#include <string>
#include <vector>

namespace diapason {

// The program's arguments from its UTF-16 command line (argv is in the
// ANSI code page, which cannot hold every character).
std::vector<std::string> commandLineArguments();

// A console gets UTF-16 (WriteConsoleW: right in every code page); a pipe
// or a file gets the UTF-8 bytes, as on Linux.
TerminalStreams consoleStreams();

// The answer of a terminal action, for diapason.com and for diapason.exe
// when it is started with one from a console.
int answerInTerminal(const CommandLine& command);

} // namespace diapason
