// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What the two Windows programs share on the command line: the arguments
// as UTF-8 for the one parser of both builds, and the terminal's answers
// written as a Windows console wants them.

#include "commandline.h"

#include <string>
#include <string_view>
#include <vector>

namespace diapason {

// The program's arguments from its UTF-16 command line (argv is in the
// ANSI code page, which cannot hold every character).
std::vector<std::string> commandLineArguments();

// A console gets UTF-16 (WriteConsoleW: right in every code page); a pipe
// or a file gets the bytes of the console's output code page (the OEM code
// page when there is no console), which is what `type` in cmd.exe and
// PowerShell's capture of a program's output read them in.
TerminalStreams consoleStreams();

// The text with each line ended as Windows text is, CR LF: a bare line feed
// gets its carriage return, a CR LF already there stays as it is.
std::string windowsLines(std::string_view text);

// A UTF-8 text in a code page's bytes: itself for UTF-8 (65001), and the
// code page's default character for each character it lacks, with no
// look-alike put in its place.
std::string inCodePage(std::string_view utf8, unsigned int codePage);

// The answer of a terminal action, for diapason.com and for diapason.exe
// when it is started with one from a console.
int answerInTerminal(const CommandLine& command);

} // namespace diapason
