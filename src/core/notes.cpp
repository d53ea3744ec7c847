// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "notes.h"

#include <cmath>
#include <string>

namespace diapason {

namespace {

// Spells notes and pitches as text and numbers the letters for the frequency arithmetic. Both
// letter lookups search one constant table, so a letter's semitone and French name stay together.
// Number texts all build on decimalText, and nothing here keeps state.
struct LetterInfo
{
    char32_t letter;
    int semitone;
    const char32_t* frenchName;
};

// Octaves start at C, so A and B carry the highest numbers: A4 is 10 where C4 is 1.
constexpr std::array<LetterInfo, 7> kLetters = {{
    {U'A', 10, U"la"},
    {U'B', 12, U"si"},
    {U'C', 1, U"do"},
    {U'D', 3, U"ré"},
    {U'E', 5, U"mi"},
    {U'F', 6, U"fa"},
    {U'G', 8, U"sol"},
}};

const LetterInfo* findLetter(char32_t letter)
{
    for (const auto& info : kLetters) {
        if (info.letter == letter) {
            return &info;
        }
    }
    return nullptr;
}

} // namespace

std::optional<int> LetterSemitone(char32_t letter)
{
    if (const auto* info = findLetter(letter)) {
        return info->semitone;
    }
    return std::nullopt;
}

Text FrenchNoteName(const Text& note)
{
    Text name;
    if (!note.empty()) {
        if (const auto* info = findLetter(note.front())) {
            name = info->frenchName;
        }
    }
    // Added even when no name was found, so an empty note gives a lone blank.
    name += U' ';
    if (note.size() > 1) {
        name.append(note, 1);
    }
    return name;
}

Text decimalText(long long value)
{
    const std::string digits = std::to_string(value);
    // Digits and the minus sign are ASCII, so each char widens to its own code point.
    return Text(digits.begin(), digits.end());
}

Text frenchHertz(double hz)
{
    // Hundredths, so that 442.5 is not written 442.50.
    const auto hundredths = static_cast<long long>(std::llround(hz * 100.0));
    Text text = decimalText(hundredths / 100);
    long long fraction = hundredths % 100;
    if (fraction != 0) {
        text += U',';
        // The tenths are written even when zero: 442.05 leaves 5, giving "442,05", while 442.5
        // leaves 50 and stops at "442,5".
        text += static_cast<char32_t>(U'0' + fraction / 10);
        if (fraction % 10 != 0) {
            text += static_cast<char32_t>(U'0' + fraction % 10);
        }
    }
    return text;
}

Text windowTitle(const ReferencePitch& reference)
{
    const Text title = U"Calcul de fréquence";
    if (reference.isStandard()) {
        return title;
    }
    return title + U" — la = " + frenchHertz(reference.a4()) + U" Hz";
}

} // namespace diapason
