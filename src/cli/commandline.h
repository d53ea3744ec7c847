// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The terminal layer, a front end beside the window (ui/): the command line,
// read before any window exists, so that --help, --version and the
// conversions answer in a terminal with no display and no sound server. What
// each conversion answers is app/'s (terminal.h), the window's Converter.

#include "notes.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace diapason {

class ToneOutput;

struct CommandLine
{
    enum class Action { Window, Help, Version, Note, Frequency, Error };

    Action action = Action::Window;
    ReferencePitch reference;
    // The note (Note), the frequency text (Frequency), or the text to print
    // (Help, Version).
    QString value;
    bool flat = false;
    bool play = false;
    // Action::Error: one line saying what is wrong.
    QString error;
};

// Exit statuses of a terminal action.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1; // a note or frequency the converter refuses
inline constexpr int kExitUsage = 2;   // an unknown option or a bad value

// arguments[0] is the program. Numbers (--a4) are read in the C locale and
// in the user's.
CommandLine parseCommandLine(const QStringList& arguments, const QLocale& user = QLocale());

// The program's arguments as QStrings, with no QCoreApplication yet.
QStringList argumentList(int argc, char* argv[]);

// --a4's value in hertz: a number from 400 to 480 with two decimals at most,
// written in the C locale or in the user's.
std::optional<double> parseReference(const QString& text, const QLocale& user);

// Answers a terminal action (anything but Window) on standard output or
// standard error, and gives the exit status. tone sounds the result of
// --play.
int runInTerminal(const CommandLine& command, ToneOutput& tone);

} // namespace diapason
