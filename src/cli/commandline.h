// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The terminal layer, a front end beside the window: the command line, read
// before any window exists, so that --help, --version and the conversions
// answer in a terminal with no display and no sound server. What each
// conversion answers is app/'s (terminal.h), the window's Converter.
//
// No toolkit here: the Linux window and the Windows one are built on the same
// parser. Arguments come in as UTF-8 and the answers go out as UTF-8, through
// writers that each front end may replace (a Windows console wants UTF-16).
// What differs between the systems is passed in: the user's decimal
// separator and the writers.

#include "notes.h"
#include "services.h"
#include "timbrechoice.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diapason {

struct CommandLine
{
    enum class Action { Window, Help, Version, Note, Frequency, Error };

    Action action = Action::Window;
    ReferencePitch reference;
    // UTF-8: the note (Note), the frequency text (Frequency), or the text to
    // print (Help, Version).
    std::string value;
    bool flat = false;
    bool play = false;
    // --timbre, for this run only: the tones of --play and of the window.
    std::optional<Timbre> timbre;
    // Action::Error: one line saying what is wrong, UTF-8.
    std::string error;
};

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;    // a note or frequency the converter refuses
inline constexpr int kExitUsage = 2;      // an unknown option or a bad value
inline constexpr int kExitWriteError = 3; // the answer could not be written
inline constexpr int kExitNoDisplay = 4;  // no display: none to open on, or the X server lost

// arguments[0] is the program; every argument is UTF-8 (a byte that is not
// is read as U+FFFD). --a4 takes the C locale's decimal point and
// userDecimalSeparator, the separator of the user's locale (UTF-8, "," in
// France).
CommandLine parseCommandLine(const std::vector<std::string>& arguments,
                             std::string_view userDecimalSeparator);

// The program's arguments as they came, for parseCommandLine: UTF-8 on
// Linux. (Windows hands main() its arguments in the ANSI code page: a Windows
// front end converts CommandLineToArgvW's instead.)
std::vector<std::string> argumentList(int argc, char* argv[]);

// --a4's value in hertz: digits, at most one decimal separator (the C
// locale's point or userDecimalSeparator) followed by one or two digits, from
// 380 to 480. Nothing else: no sign, blank, exponent or group separator.
std::optional<double> parseReference(std::string_view text, std::string_view userDecimalSeparator);

// Where the terminal's answers go. Each writer takes UTF-8 text and says
// whether all of it was written (a full disk or a closed pipe make it false).
struct TerminalStreams
{
    std::function<bool(std::string_view)> out;
    std::function<bool(std::string_view)> err;
};

// The C library's stdout and stderr, each flushed after the write: a write
// error shows at the write, not at exit, when nobody is left to tell.
bool writeStandardOutput(std::string_view text);
bool writeStandardError(std::string_view text);
TerminalStreams standardStreams();

// Answers a terminal action (anything but Window) on streams.out or
// streams.err, and gives the exit status; an answer that cannot be written is
// said on streams.err, with kExitWriteError. tone sounds the result of
// --play, in --timbre's timbre, else in the one the window stored (read
// from stored only for --play without --timbre), as the window would.
int runInTerminal(const CommandLine& command, ToneOutput& tone, const TimbreStore& stored,
                  const TerminalStreams& streams = standardStreams());

// The one line the window mode writes when no display can be reached, with
// kExitNoDisplay: the conversions still answer without one.
int reportNoDisplay(const TerminalStreams& streams = standardStreams());

// The same for Windows, in its own words: the window could not be created,
// or diapason.com could not start diapason.exe, the window program beside it.
int reportNoWindow(const TerminalStreams& streams = standardStreams());
int reportWindowProgramNotStarted(const TerminalStreams& streams = standardStreams());

// The one line said when a setting the user chose cannot be stored where
// the program keeps it (where: a file's path, or the registry key); why is
// the reason in words. The choice lasts for the run.
void reportSettingNotStored(std::string_view where, std::string_view why,
                            const TerminalStreams& streams = standardStreams());

} // namespace diapason
