// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a number box accepts on both windows, and the message box's width.

#include "services.h"

#include <gtest/gtest.h>
#include <optional>

namespace diapason {
namespace {

// Checks two helpers: one turns the text of a number box into a 32-bit integer using the locale's
// decimal separator, the other computes the least width of a message box. The number must match as
// a whole, with an optional minus sign, ASCII digits and at most one separator. Fractions round to
// the nearest integer, halves to the even one, and anything else or out of range gives no value.
TEST(LocaleDecimal, DigitsASignAndTheLocalesSeparatorOnly)
{
    // Digits may be missing on one side of the separator but not on both: .5 reads as 0 and 5. as
    // 5, while a lone separator is refused. The smallest value is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal.
    const struct
    {
        const char* tag;
        Text separator;
        Text text;
        std::optional<std::int32_t> value;
    } rows[] = {
        {"digits", U".", U"440", 440},
        {"zero", U".", U"0", 0},
        {"half to even down", U".", U"440.5", 440},
        {"half to even up", U".", U"441.5", 442},
        {"below half", U".", U"440.49", 440},
        {"negative half to even", U".", U"-2.5", -2},
        {"comma of a French locale", U",", U"440,5", 440},
        {"point in a French locale", U",", U"440.5", std::nullopt},
        {"a separator of two characters", U"\u066B\u066B", U"2\u066B\u066B5", 2},
        {"no digits before the separator", U".", U".5", 0},
        {"no digits after it", U".", U"5.", 5},
        {"separator alone", U".", U".", std::nullopt},
        {"minus alone", U".", U"-", std::nullopt},
        {"empty", U".", U"", std::nullopt},
        {"letters", U".", U"44a", std::nullopt},
        {"exponent", U".", U"1e3", std::nullopt},
        {"digit grouping", U".", U"1,000", std::nullopt},
        {"blank grouping of a French locale", U",", U"1 000", std::nullopt},
        {"plus sign", U".", U"+440", std::nullopt},
        {"blank before", U".", U" 440", std::nullopt},
        {"blank after", U".", U"440 ", std::nullopt},
        {"two separators", U".", U"4.4.0", std::nullopt},
        {"infinity", U".", U"inf", std::nullopt},
        {"Arabic-Indic digits", U".", U"\u0664\u0664\u0660", std::nullopt},
        {"largest", U".", U"2147483647", 2147483647},
        {"past the largest", U".", U"2147483648", std::nullopt},
        {"smallest", U".", U"-2147483648", -2147483647 - 1},
        {"far beyond", U".", U"99999999999999999999", std::nullopt},
        {"beyond a double", U".", Text(400, U'9'), std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(localeDecimalToInt32(row.text, row.separator), row.value) << row.tag;
    }
}

// Title width plus ten times the line height: 60 + 10 x 13 = 190. Doubling both inputs doubles the
// result, so the box keeps its proportions at a higher pixel density.
TEST(MessageBox, LeastWidthIsTheTitleAndTenLinesOfItsFont)
{
    EXPECT_EQ(messageBoxLeastWidth(60, 13), 190);
    EXPECT_EQ(messageBoxLeastWidth(120, 26), 380) << "twice the pixels";
}

} // namespace
} // namespace diapason
