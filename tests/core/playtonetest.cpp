// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"

#include <gtest/gtest.h>
#include <optional>

namespace diapason::testing {
namespace {

// Checks the beep button, which reads the frequency box as a number and asks for one 200 ms tone.
// Neither box is changed and no message appears, even for text that is not a number. The table
// pairs box texts with the expected request, and the last test makes the tone output throw.
struct ToneRow
{
    const char* tag;
    Text freq;
    // Empty when the text gives no 32-bit integer and so no tone may be asked for.
    std::optional<std::int32_t> hz;
};

class PlayCurrentTone : public ::testing::TestWithParam<ToneRow>
{
};

TEST_P(PlayCurrentTone, SoundsTheFrequencyTextFor200ms)
{
    const auto& row = GetParam();
    Rig rig;
    rig.panel.load(U"A4", row.freq, 0);

    rig.handlers.cmdBeep_Click();

    if (row.hz) {
        EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{*row.hz, 200}}));
    } else {
        EXPECT_TRUE(rig.tone.requests.empty());
    }
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(utf8(rig.panel.freqText()), utf8(row.freq));
    EXPECT_EQ(utf8(rig.panel.noteText()), "A4");
}

// Halves go to the even neighbour: 440.5 gives 440, 441.5 gives 442. Zero and negative values
// reach the tone output, though a conversion would refuse them.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayCurrentTone,
    ::testing::Values(ToneRow{"f440", U"440", 440}, ToneRow{"zero_passed_unchecked", U"0", 0},
                      ToneRow{"negative_passed_unchecked", U"-5", -5},
                      ToneRow{"half_down_to_even", U"440.5", 440},
                      ToneRow{"half_up_to_even", U"441.5", 442},
                      ToneRow{"fraction_rounds", U"440.6", 441},
                      ToneRow{"int32_max", U"2147483647", 2147483647},
                      ToneRow{"beyond_int32", U"2147483648", std::nullopt},
                      ToneRow{"far_beyond_int32", U"99999999999999999999", std::nullopt},
                      ToneRow{"empty", U"", std::nullopt}, ToneRow{"letters", U"abc", std::nullopt},
                      ToneRow{"digits_then_letter", U"44a", std::nullopt},
                      ToneRow{"emoji", U"\U0001F3B5", std::nullopt}),
    RowTag{});

TEST(PlayCurrentToneFailure, ToneOutputFailureIsSwallowed)
{
    Rig rig;
    rig.tone.whilePlaying = [] { throw std::runtime_error("device gone"); };
    EXPECT_NO_THROW(rig.handlers.cmdBeep_Click());
    // The conversion writes 880 before it sounds the tone, so the result outlives the failure.
    EXPECT_NO_THROW(rig.panel.typeNote(U"A5"));
    EXPECT_EQ(utf8(rig.panel.freqText()), "880");
    EXPECT_TRUE(rig.converter.autoConvert());
}

} // namespace
} // namespace diapason::testing
