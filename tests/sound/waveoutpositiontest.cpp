// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waveout/waveoutposition.h"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace diapason {
namespace {

// Checks advancePlayed() from a table: each row gives the state before, the device's reading or
// none, the count at which that reading starts over, and the amounts returned and written. One
// parameterised test passes these on and compares both fields of the result. No row depends on
// another, as each carries its own starting state, and no sound device is opened. tagOf() turns
// the row's sentence into the test's name.
constexpr std::int64_t kSamplesWrap = 4'294'967'296; // a DWORD of samples
constexpr std::int64_t kBytesWrap = 2'147'483'648;   // a DWORD of bytes, 2 a frame

// What the device said before and now, and what it has been given.
struct PlayedRow
{
    const char* tag;
    WaveOutPlayed before;
    // std::nullopt stands for a device that gave no reading; a reading of 0 is a value like any
    // other.
    std::optional<std::uint32_t> reading;
    // A reading of this size or more cannot come from the count: 3,000,000,000 against
    // 2,147,483,648 is set aside for the blocks' return.
    std::int64_t wrap;
    std::int64_t returned;
    std::int64_t written;
    WaveOutPlayed expected;
};

// In the rows whose reading is accepted, played is the smaller of position and returned, but not
// less than before. Wrap example: 4,294,967,196 is 100 short of the wrap, so a reading of 50 means
// 4,294,967,296 + 50 = 4,294,967,346. A reading of 4990 after 5000 must not count as a wrap.
const PlayedRow kPlayedRows[] = {
    {"position behind the blocks given back (Windows' engine buffer)",
     {1000, 1000},
     4000,
     kSamplesWrap,
     5200,
     9600,
     {4000, 4000}},
    {"position ahead of the blocks given back (Wine's server buffer)",
     {1000, 1000},
     9000,
     kSamplesWrap,
     4800,
     9600,
     {9000, 4800}},
    {"everything played and given back",
     {9000, 4800},
     9600,
     kSamplesWrap,
     9600,
     9600,
     {9600, 9600}},
    {"nothing yet", {0, 0}, 0, kSamplesWrap, 0, 4800, {0, 0}},
    {"the count wraps around",
     {4'294'967'196, 4'294'967'196},
     50,
     kSamplesWrap,
     4'294'967'400,
     4'294'967'500,
     {4'294'967'346, 4'294'967'346}},
    {"the count wraps around a second time",
     {8'589'934'500, 8'589'934'500},
     200,
     kSamplesWrap,
     8'589'934'800,
     8'589'935'000,
     {8'589'934'792, 8'589'934'792}},
    {"a count in bytes wraps at half as many frames",
     {2'147'483'600, 2'147'483'600},
     10,
     kBytesWrap,
     2'147'483'700,
     2'147'483'800,
     {2'147'483'658, 2'147'483'658}},
    {"a reading a little behind the last stays where it was",
     {5000, 4800},
     4990,
     kSamplesWrap,
     5200,
     9600,
     {5000, 5000}},
    {"a reading past what was written: the blocks' return",
     {1000, 1000},
     20000,
     kSamplesWrap,
     4800,
     9600,
     {1000, 4800}},
    {"no reading: the blocks' return",
     {1000, 1000},
     std::nullopt,
     kSamplesWrap,
     4800,
     9600,
     {1000, 4800}},
    {"a reading that does not fit its count",
     {1000, 1000},
     3'000'000'000u,
     kBytesWrap,
     4800,
     9600,
     {1000, 4800}},
    {"a position that stays at 0: the blocks' return",
     {0, 0},
     0,
     kSamplesWrap,
     12000,
     14400,
     {0, 12000}},
    {"200 ms behind the blocks is still a buffer",
     {0, 0},
     2400,
     kSamplesWrap,
     12000,
     14400,
     {2400, 2400}},
    {"what has played never goes back", {9000, 6000}, 9100, kSamplesWrap, 4800, 9600, {9100, 6000}},
};

class AdvancePlayed : public ::testing::TestWithParam<PlayedRow>
{
};

TEST_P(AdvancePlayed, IsWhatBothThePositionAndTheBlocksGivenBackSayHasPlayed)
{
    const PlayedRow& row = GetParam();
    const WaveOutPlayed played =
        advancePlayed(row.before, row.reading, row.wrap, row.returned, row.written);
    EXPECT_EQ(played.position, row.expected.position);
    EXPECT_EQ(played.played, row.expected.played);
}

// GoogleTest takes only letters, digits and underscores in a parameter's name, and two equal names
// in one suite are refused, so tags must still differ once their punctuation is replaced.
std::string tagOf(const ::testing::TestParamInfo<PlayedRow>& info)
{
    std::string name;
    for (const char* c = info.param.tag; *c != '\0'; ++c) {
        // The cast matters where char is signed: std::isalnum is undefined for a negative value
        // other than EOF.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(WaveOutPosition, AdvancePlayed, ::testing::ValuesIn(kPlayedRows), tagOf);

} // namespace
} // namespace diapason
