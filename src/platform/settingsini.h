// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The settings file's text: the INI of QSettings' native format on Linux,
// the program's keys in its [General] section ("[General]\ntimbre=rich\n"),
// which keys before any section header belong to as well. Values are plain
// words: letters, digits and . - _ + (a word, a number, true or false).

#include <optional>
#include <string>
#include <string_view>

namespace diapason {

// A key's value in [General] (the last line of that key, as QSettings reads
// them); nothing when the key is missing or its value is no plain word (a
// quoted or escaped text, a list, a variant, any byte outside ASCII).
std::optional<std::string> iniValue(std::string_view text, std::string_view key);

// The text with the key set to value in [General]: its line rewritten in
// place (a second line of the key removed), or added after the section's
// last line, or in a [General] section put first. Every other line is kept
// as it was, comments and other sections included. Nothing when the key or
// the value is no plain word.
std::optional<std::string> withIniValue(std::string_view text, std::string_view key,
                                        std::string_view value);

} // namespace diapason
