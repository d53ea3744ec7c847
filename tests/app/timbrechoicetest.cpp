// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timbrechoice.h"

#include "fakes.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace diapason::testing {
namespace {

struct StartRow
{
    const char* tag;
    std::optional<Timbre> override;
    std::optional<std::string> stored;
    Timbre inForce;
};

class TimbreAtStart : public ::testing::TestWithParam<StartRow>
{
};

// The output learns the timbre before the first tone, and starting stores
// nothing, whatever the override.
TEST_P(TimbreAtStart, TellsTheOutputAndStoresNothing)
{
    const StartRow& row = GetParam();
    RecordingTone tone;
    MemoryTimbreStore store;
    store.value = row.stored;

    const TimbreChoice choice(tone, store, row.override);

    EXPECT_EQ(choice.current(), row.inForce);
    EXPECT_EQ(tone.timbres, std::vector<Timbre>{row.inForce});
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(store.value, row.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TimbreAtStart,
    ::testing::Values(
        StartRow{"nothing_stored", std::nullopt, std::nullopt, Timbre::Pure},
        StartRow{"stored_sine", std::nullopt, "sine", Timbre::Pure},
        StartRow{"stored_rich", std::nullopt, "rich", Timbre::Rich},
        StartRow{"stored_empty", std::nullopt, "", Timbre::Pure},
        StartRow{"stored_nonsense", std::nullopt, "bogus", Timbre::Pure},
        // The stored word is the command line's, exactly: no other case, no
        // blanks, not the menu's French.
        StartRow{"stored_upper_case", std::nullopt, "Rich", Timbre::Pure},
        StartRow{"stored_with_blank", std::nullopt, "rich ", Timbre::Pure},
        StartRow{"stored_menu_word", std::nullopt, "riche", Timbre::Pure},
        StartRow{"override_sine_over_stored_rich", Timbre::Pure, "rich", Timbre::Pure},
        StartRow{"override_rich_over_stored_sine", Timbre::Rich, "sine", Timbre::Rich},
        StartRow{"override_rich_nothing_stored", Timbre::Rich, std::nullopt, Timbre::Rich},
        StartRow{"override_sine_over_nonsense", Timbre::Pure, "bogus", Timbre::Pure}),
    RowTag());

struct ChoiceRow
{
    const char* tag;
    std::optional<Timbre> override;
    std::optional<std::string> stored;
    Timbre chosen;
    // What the output hears after the start's setTimbre, and what is written.
    std::vector<Timbre> toldAfterStart;
    std::vector<std::string> written;
};

class TimbreChosenInMenu : public ::testing::TestWithParam<ChoiceRow>
{
};

TEST_P(TimbreChosenInMenu, TellsTheOutputAndStores)
{
    const ChoiceRow& row = GetParam();
    RecordingTone tone;
    MemoryTimbreStore store;
    store.value = row.stored;
    TimbreChoice choice(tone, store, row.override);
    tone.timbres.clear();

    choice.choose(row.chosen);

    EXPECT_EQ(choice.current(), row.chosen);
    EXPECT_EQ(tone.timbres, row.toldAfterStart);
    EXPECT_EQ(store.writes, row.written);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TimbreChosenInMenu,
    ::testing::Values(
        ChoiceRow{"rich_nothing_stored",
                  std::nullopt,
                  std::nullopt,
                  Timbre::Rich,
                  {Timbre::Rich},
                  {"rich"}},
        ChoiceRow{
            "sine_over_stored_rich", std::nullopt, "rich", Timbre::Pure, {Timbre::Pure}, {"sine"}},
        ChoiceRow{
            "rich_over_nonsense", std::nullopt, "bogus", Timbre::Rich, {Timbre::Rich}, {"rich"}},
        // The item already checked: nothing new to tell or to store (the
        // nonsense stays until a real choice replaces it, and reads as sine).
        ChoiceRow{"sine_again_over_nonsense", std::nullopt, "bogus", Timbre::Pure, {}, {}},
        ChoiceRow{"rich_again", std::nullopt, "rich", Timbre::Rich, {}, {}},
        // During a run with an override, the menu is the user's explicit
        // choice: it is stored like any other.
        ChoiceRow{"rich_during_override_sine",
                  Timbre::Pure,
                  "sine",
                  Timbre::Rich,
                  {Timbre::Rich},
                  {"rich"}},
        ChoiceRow{"sine_during_override_rich",
                  Timbre::Rich,
                  std::nullopt,
                  Timbre::Pure,
                  {Timbre::Pure},
                  {"sine"}}),
    RowTag());

// Back and forth: each change reaches the output and the store, in order.
TEST(TimbreChoice, EachChangeIsToldAndStoredInTurn)
{
    RecordingTone tone;
    MemoryTimbreStore store;
    TimbreChoice choice(tone, store, std::nullopt);

    choice.choose(Timbre::Rich);
    choice.choose(Timbre::Pure);
    choice.choose(Timbre::Rich);

    EXPECT_EQ(tone.timbres,
              (std::vector<Timbre>{Timbre::Pure, Timbre::Rich, Timbre::Pure, Timbre::Rich}));
    EXPECT_EQ(store.writes, (std::vector<std::string>{"rich", "sine", "rich"}));
    EXPECT_EQ(store.value, "rich");
}

struct WordRow
{
    const char* word;
    std::optional<Timbre> timbre;
};

// The command line takes the menu's words and the stored ones, and nothing
// near them; a stored value stays in the stored words alone (TimbreAtStart:
// "riche" stored is the sine).
TEST(TimbreWords, TheCommandLineTakesTheMenusAndTheStoredOnes)
{
    const WordRow rows[] = {
        {"pur", Timbre::Pure},   {"sine", Timbre::Pure}, {"riche", Timbre::Rich},
        {"rich", Timbre::Rich},  {"pure", std::nullopt}, {"Riche", std::nullopt},
        {"rich ", std::nullopt}, {"", std::nullopt},
    };
    for (const WordRow& row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(timbreFromWord(row.word), row.timbre);
    }
    EXPECT_EQ(timbreSetting(Timbre::Pure), "sine");
    EXPECT_EQ(timbreSetting(Timbre::Rich), "rich");
}

} // namespace
} // namespace diapason::testing
