// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Which timbre the tones have, decided once for both windows: the command
// line's choice for this run, else the one the user last chose in a window,
// else the pure sine. The windows only show the choice and store it where
// their platform keeps a user's settings.

#include "services.h"

#include <optional>
#include <string>
#include <string_view>

namespace diapason {

// The stored form of a timbre: "sine" or "rich", the words of --timbre.
std::string_view timbreSetting(Timbre timbre);
// Nothing for any other text, which the caller treats as no value.
std::optional<Timbre> timbreFromSetting(std::string_view setting);

// The words --timbre takes: the window's French ones, "pur" and "riche", and
// the stored ones, which the first releases took. Nothing for any other.
std::optional<Timbre> timbreFromWord(std::string_view word);

// A timbre's menu item in both windows, its access letter after the '&'
// (Qt's and Win32's mark): "p" and "i", since the Win32 system menu beside
// them already gives R (Restaurer, Restore) and C (Close).
std::string_view timbreMenuItem(Timbre timbre);

// Where the user's choice outlives the run (the user's configuration on
// Linux, the registry on Windows). read() gives nothing when there is no
// value or it cannot be read; a write that fails leaves what was stored as
// it was, and the choice then lasts for the run only (the store says so on
// standard error where the program has one).
class TimbreStore
{
public:
    virtual ~TimbreStore() = default;
    virtual std::optional<std::string> read() const = 0;
    virtual void write(std::string_view setting) = 0;
};

// The timbre in force: the override if there is one, else the stored value;
// a missing or unknown stored value is the pure sine.
Timbre timbreInForce(std::optional<Timbre> override, const std::optional<std::string>& stored);

class TimbreChoice
{
public:
    // Sets the timbre in force on the tone output at once. The override is
    // for this run only: it is never stored.
    TimbreChoice(ToneOutput& tone, TimbreStore& store, std::optional<Timbre> override);

    Timbre current() const { return m_current; }

    // The user's choice in the window: the tones take it from the next one,
    // and it is stored, also during a run with an override, since it is
    // made explicitly. Choosing the timbre in force again changes nothing.
    void choose(Timbre timbre);

private:
    ToneOutput& m_tone;
    TimbreStore& m_store;
    Timbre m_current;
};

} // namespace diapason
