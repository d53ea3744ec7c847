// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "panel.h"

#include <array>
#include <optional>

namespace diapason {

// C0 in scientific pitch notation. Every result of both conversions depends on
// this exact value: the 440-exact C0 would turn A0 into 27 instead of 28.
inline constexpr double C0 = 16.3516;

// Semitone number of a note letter, counting C as 1; nothing for any other
// character (lower case included).
std::optional<int> LetterSemitone(char32_t letter);

// The French name of the text's first character, a blank, and the rest of the
// text: "A4" gives "la 4", "X4" gives " 4".
Text FrenchNoteName(const Text& note);

// Note names by semitone above C; black keys are named as flats.
inline constexpr std::array<const char32_t*, 12> SemitoneNoteName = {
    U"C", U"Db", U"D", U"Eb", U"E", U"F", U"Gb", U"G", U"Ab", U"A", U"Bb", U"B"};

// Decimal digits of a whole number, with a minus sign when negative.
Text decimalText(long long value);

} // namespace diapason
