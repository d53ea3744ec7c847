// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"

#include <gtest/gtest.h>

namespace diapason::testing {
namespace {

// Checks the direction from note to frequency, from the text in the note box to the frequency, the
// caption with the French note name and the tone. A conversion first cuts the note box to two
// characters, then accepts only a capital A to G followed by an ASCII digit; the flat box lowers
// the result by a semitone. One table holds accepted notes and their results, another refused
// ones, for which the cut is the only change. The remaining tests follow repeated clicks on the
// flat box and the naming function by itself.
struct NoteRow
{
    const char* tag;
    Text note;
    std::int16_t flat;
    Text freq;
    Text caption;
    std::int32_t hz;
};

class NoteToFrequency : public ::testing::TestWithParam<NoteRow>
{
};

TEST_P(NoteToFrequency, ButtonWritesFrequencyCaptionAndSounds)
{
    const auto& row = GetParam();
    Rig rig;
    // No row expects a frequency of 1, so a conversion that wrote nothing cannot pass.
    rig.panel.load(row.note, U"1", row.flat);

    rig.handlers.cmdNoteToFreq_Click();

    EXPECT_EQ(utf8(rig.panel.freqText()), utf8(row.freq));
    EXPECT_EQ(utf8(rig.panel.freqCaption()), utf8(row.caption));
    // The cut stays visible in the box: A45 becomes A4. Text counts code points, so the emoji
    // after B2 is one character and goes as a whole.
    EXPECT_EQ(utf8(rig.panel.noteText()), utf8(row.note.substr(0, 2)));
    EXPECT_EQ(rig.panel.flatState(), row.flat);
    // The note caption belongs to the other direction and must stay untouched.
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "Note A0 à G9");
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{row.hz, 200}}));
    EXPECT_TRUE(rig.converter.autoConvert());
}

// Frequencies are 16.3516 x 2^(n/12), n semitones above C0, rounded to whole hertz. A0 has n = 9
// and gives 27.500003, hence 28; C0 flat has n = -1 and gives 15.43, hence 15, the lowest result;
// B9 gives 15804, the highest. A flat changes the pitch but not the name: C4 flat sounds as B3,
// 247 Hz, and is still captioned do 4.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteToFrequency,
    ::testing::Values(NoteRow{"A4", U"A4", 0, U"440", U"Note : la 4", 440},
                      NoteRow{"A4_flat", U"A4", 1, U"415", U"Note : la 4 (bémol)", 415},
                      NoteRow{"C0", U"C0", 0, U"16", U"Note : do 0", 16},
                      NoteRow{"C0_flat_lowest", U"C0", 1, U"15", U"Note : do 0 (bémol)", 15},
                      NoteRow{"G0", U"G0", 0, U"24", U"Note : sol 0", 24},
                      NoteRow{"A0_is_28_not_27", U"A0", 0, U"28", U"Note : la 0", 28},
                      NoteRow{"E3", U"E3", 0, U"165", U"Note : mi 3", 165},
                      NoteRow{"D4_accented_name", U"D4", 0, U"294", U"Note : ré 4", 294},
                      NoteRow{"C4_flat_falls_on_B3", U"C4", 1, U"247", U"Note : do 4 (bémol)", 247},
                      NoteRow{"F2", U"F2", 0, U"87", U"Note : fa 2", 87},
                      NoteRow{"G9", U"G9", 0, U"12544", U"Note : sol 9", 12544},
                      NoteRow{"B9_highest", U"B9", 0, U"15804", U"Note : si 9", 15804},
                      NoteRow{"A45_cut_to_A4", U"A45", 0, U"440", U"Note : la 4", 440},
                      NoteRow{"B2_then_emoji_cut", U"B2\U0001F3B5", 0, U"123", U"Note : si 2",
                              123}),
    RowTag{});

struct RefusedRow
{
    const char* tag;
    Text typed;
    // Differs from the typed text only where that is longer than two characters: a blank before A4
    // leaves the blank and the A, which is then refused.
    Text left; // the note box after the cut
};

class RefusedNote : public ::testing::TestWithParam<RefusedRow>
{
};

// A refused note changes nothing but the cut of the note box, whichever way
// the conversion was started.
TEST_P(RefusedNote, ChangesNothingButTheCut)
{
    const auto& row = GetParam();
    // Typing reaches the conversion through Change, while the other pass loads the text and clicks
    // the button; both must refuse alike.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "button");
        Rig rig;
        rig.panel.load(U"A4", U"123", 0);
        rig.panel.setFreqCaption(U"Note : mi 3");
        if (typed) {
            rig.panel.typeNote(row.typed);
        } else {
            rig.panel.load(row.typed, U"123", 0);
            rig.handlers.cmdNoteToFreq_Click();
        }

        EXPECT_EQ(utf8(rig.panel.noteText()), utf8(row.left));
        EXPECT_EQ(utf8(rig.panel.freqText()), "123");
        EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : mi 3");
        EXPECT_EQ(utf8(rig.panel.noteCaption()), "Note A0 à G9");
        EXPECT_EQ(rig.panel.flatState(), 0);
        EXPECT_TRUE(rig.tone.requests.empty());
        // Unlike letters in the frequency box, a bad note is refused without a message.
        EXPECT_TRUE(rig.messages.shown.empty());
        EXPECT_TRUE(rig.converter.autoConvert());
    }
}

// Only ASCII digits count as an octave, so the fullwidth and Arabic-Indic ones are refused. An
// emoji is a single character here, so the two-character cut never splits it.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNote,
    ::testing::Values(
        RefusedRow{"lower_case", U"a4", U"a4"}, RefusedRow{"bad_letter", U"H4", U"H4"},
        RefusedRow{"flat_in_text", U"Ab", U"Ab"}, RefusedRow{"digit_first", U"4A", U"4A"},
        RefusedRow{"lone_letter", U"A", U"A"}, RefusedRow{"empty", U"", U""},
        RefusedRow{"leading_blank", U" A4", U" A"}, RefusedRow{"accented_letter", U"É4", U"É4"},
        RefusedRow{"emoji_kept_whole", U"\U0001F3B54", U"\U0001F3B54"},
        RefusedRow{"emoji_octave", U"C\U0001F3B5", U"C\U0001F3B5"},
        RefusedRow{"fullwidth_digit", U"A\uFF14", U"A\uFF14"},
        RefusedRow{"arabic_indic_digit", U"A\u0664", U"A\u0664"},
        RefusedRow{"minus_octave", U"A-1", U"A-"}),
    RowTag{});

// Each click computes from the note again, not from the frequency shown. Lowering the shown value
// instead would take 415 on to 392 at the second click, where 440 is due.
TEST(NoteToFrequencyFlat, EachClickTogglesTheFlatMarkWithoutPilingUp)
{
    Rig rig;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"415", "Note : la 4 (bémol)"},
        {"440", "Note : la 4"},
        {"415", "Note : la 4 (bémol)"},
    };
    for (const auto& [freq, caption] : expected) {
        rig.panel.clickFlat();
        EXPECT_EQ(utf8(rig.panel.freqText()), freq);
        EXPECT_EQ(utf8(rig.panel.freqCaption()), caption);
    }
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{415, 200}, {440, 200}, {415, 200}}));
    EXPECT_TRUE(rig.converter.autoConvert());
}

TEST(NoteToFrequencyFlat, ClickOnAnInvalidNoteChangesNothingAndLiveConversionGoesOn)
{
    Rig rig;
    rig.panel.typeNote(U"x");
    rig.panel.clickFlat();
    EXPECT_EQ(utf8(rig.panel.freqText()), "440");
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Fréquence");
    EXPECT_TRUE(rig.tone.requests.empty());
    EXPECT_TRUE(rig.converter.autoConvert());

    // The flat box kept its mark from the click on the refused note, so A5 converts as A flat 5:
    // 880 / 2^(1/12) = 830.6, written as 831.
    rig.panel.typeNote(U"A5");
    EXPECT_EQ(utf8(rig.panel.freqText()), "831");
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : la 5 (bémol)");
}

// The function checks nothing: a first character other than a capital A to G gives an empty name,
// and a space and the rest follow regardless. So X4 gives a blank and 4, empty text gives a lone
// blank, and Eb-1 gives mi b-1.
TEST(FrenchNoteName, NamesTheFirstCharacterAndKeepsTheRest)
{
    const std::vector<std::pair<Text, std::string>> rows = {
        {U"A4", "la 4"}, {U"B0", "si 0"}, {U"C9", "do 9"},  {U"D4", "ré 4"},
        {U"E3", "mi 3"}, {U"F2", "fa 2"}, {U"G1", "sol 1"}, {U"X4", " 4"},
        {U"a4", " 4"},   {U"", " "},      {U"G", "sol "},   {U"Eb-1", "mi b-1"},
    };
    for (const auto& [note, name] : rows) {
        EXPECT_EQ(utf8(FrenchNoteName(note)), name) << utf8(note);
    }
}

} // namespace
} // namespace diapason::testing
