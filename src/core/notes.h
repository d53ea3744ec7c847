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

// The pitch the user tunes A4 to, and the C0 both conversions count from.
// At the standard 440 Hz, C0 is the constant above exactly: no product or
// quotient is allowed to touch its last bits there.
class ReferencePitch
{
public:
    static constexpr double kStandardA4 = 440.0;
    // The range the command line takes.
    static constexpr double kLowestA4 = 380.0;
    static constexpr double kHighestA4 = 480.0;

    constexpr ReferencePitch() = default;
    explicit constexpr ReferencePitch(double a4Hz)
        : m_a4(a4Hz), m_c0(a4Hz == kStandardA4 ? C0 : C0 * a4Hz / kStandardA4)
    {
    }

    constexpr double a4() const { return m_a4; }
    constexpr double c0() const { return m_c0; }
    constexpr bool isStandard() const { return m_a4 == kStandardA4; }

private:
    double m_a4 = kStandardA4;
    double m_c0 = C0;
};

// The reference as the window writes it: whole hertz alone, otherwise a
// decimal comma and one or two decimals ("442", "442,5", "415,25").
Text frenchHertz(double hz);

// The window's title: "Calcul de fréquence", and at any reference but 440 Hz
// the reference after it, "Calcul de fréquence — la = 442 Hz". A title bar
// too short for it all cuts the end, so the program's own title reads whole
// at the design's width, while a window list, wider, still tells two windows
// apart by their pitch.
Text windowTitle(const ReferencePitch& reference);

// LetterSemitone, FrenchNoteName and SemitoneNoteName keep the design's names.

// Semitone number of a note letter, counting C as 1; nothing for any other
// character (lower case included).
std::optional<int> LetterSemitone(char32_t letter);

// The French name of the text's first character, a blank, and the rest of the
// text: "A4" gives "la 4", "X4" gives " 4".
Text FrenchNoteName(const Text& note);

// The French word for the flat, as the caption writes it after a note, "Note
// : mi 4 (bémol)", and a screen reader says it, "mi 4 bémol, 311 Hz".
inline constexpr const char32_t* kFlatName = U"bémol";

// Note names by semitone above C; black keys are named as flats.
inline constexpr std::array<const char32_t*, 12> SemitoneNoteName = {
    U"C", U"Db", U"D", U"Eb", U"E", U"F", U"Gb", U"G", U"Ab", U"A", U"Bb", U"B"};

// Decimal digits of a whole number, with a minus sign when negative.
Text decimalText(long long value);

} // namespace diapason
