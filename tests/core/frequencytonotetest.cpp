// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"

#include <gtest/gtest.h>

namespace diapason::testing {
namespace {

// Turns whole frequencies into notes through a Rig, which joins the converter and its handlers to
// a fake panel, tone output and message box. A frequency arrives in one of two ways, typed into
// the box or loaded and then converted with the button, and both must end in the same state. An
// accepted one sets the note, the flat box and the note's caption and asks for one tone; a refused
// one leaves the panel alone. Through all of this autoConvert() must be off while a conversion is
// at work and on again once it is over.
struct FreqRow
{
    const char* tag;
    Text freq;
    Text note;
    std::int16_t flat;
    std::int32_t hz;
};

// The state that both ways of converting must reach. The caption under test for change is the
// note's; labelFreq is the frequency's caption as it was before, which the conversion must leave
// alone.
void expectConverted(const Rig& rig, const FreqRow& row, const char* labelFreq)
{
    EXPECT_EQ(utf8(rig.panel.noteText()), utf8(row.note));
    // The note's text has no sign for a flat, so text and box must be read together: 466 Hz gives
    // "B4" with the box at 1, which is B flat.
    EXPECT_EQ(rig.panel.flatState(), row.flat);
    // The caption repeats the text as typed, not the number read from it: "0440" gives "(0440
    // Hz)", while the tone below is asked for at 440.
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "(" + utf8(row.freq) + " Hz)");
    EXPECT_EQ(utf8(rig.panel.freqText()), utf8(row.freq));
    EXPECT_EQ(utf8(rig.panel.freqCaption()), labelFreq);
    // Comparing the whole list also proves that one tone was asked for and no more.
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{row.hz, 200}}));
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_TRUE(rig.converter.autoConvert());
}

class FrequencyToNote : public ::testing::TestWithParam<FreqRow>
{
};

// The limit between two notes is their geometric mean, not the middle in hertz. Between B11
// (63217.06) and C12 (66976.15) it lies near 65069.5, so 65069 is still B11 and 65070 is C12; the
// arithmetic middle, about 65096.6, would give B11 for both.
TEST_P(FrequencyToNote, TypedFrequencyShowsNearestNote)
{
    Rig rig;
    rig.panel.typeFreq(GetParam().freq);
    expectConverted(rig, GetParam(), "Fréquence");
}

// From the other flat state, so that each row also shows the flat box moving.
TEST_P(FrequencyToNote, ButtonFromTheOtherFlatStateGivesTheSameNote)
{
    const auto& row = GetParam();
    Rig rig;
    // The flat box starts on the opposite of what the row expects, so that the conversion has to
    // move it. Loading the panel does not count as a click.
    rig.panel.load(U"G2", row.freq, row.flat == 1 ? 0 : 1);
    rig.panel.setFreqCaption(U"Note : sol 2");
    rig.handlers.cmdFreqToNote_Click();
    expectConverted(rig, row, "Note : sol 2");
    // One click, no more: the conversion must set the box once and not pass through an
    // intermediate state.
    EXPECT_EQ(rig.panel.flatClicks(), 1);
}

// The octave in the text is not held to one digit or to positive numbers: 15 Hz gives "B-1" and
// 20000 Hz gives "E10" with the flat box set. 99999 is the greatest number that fits in the five
// characters accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, FrequencyToNote,
    ::testing::Values(
        FreqRow{"f440", U"440", U"A4", 0, 440}, FreqRow{"leading_zero", U"0440", U"A4", 0, 440},
        FreqRow{"f466_flat", U"466", U"B4", 1, 466}, FreqRow{"f880", U"880", U"A5", 0, 880},
        FreqRow{"f262", U"262", U"C4", 0, 262}, FreqRow{"f33", U"33", U"C1", 0, 33},
        FreqRow{"f31_B_is_no_flat", U"31", U"B0", 0, 31}, FreqRow{"f17_flat", U"17", U"D0", 1, 17},
        FreqRow{"f15_negative_octave", U"15", U"B-1", 0, 15},
        FreqRow{"f10_flat_negative", U"10", U"E-1", 1, 10}, FreqRow{"f3", U"3", U"G-3", 0, 3},
        FreqRow{"f12544", U"12544", U"G9", 0, 12544},
        FreqRow{"f20000_two_digit_octave", U"20000", U"E10", 1, 20000},
        FreqRow{"f99999_highest", U"99999", U"G12", 0, 99999}),
    RowTag{});

// Just under a C, the nearest note is that C, in the next octave up.
INSTANTIATE_TEST_SUITE_P(
    JustBelowC, FrequencyToNote,
    ::testing::Values(
        FreqRow{"f1", U"1", U"C-4", 0, 1}, FreqRow{"f2", U"2", U"C-3", 0, 2},
        FreqRow{"f16", U"16", U"C0", 0, 16}, FreqRow{"f32", U"32", U"C1", 0, 32},
        FreqRow{"f64", U"64", U"C2", 0, 64}, FreqRow{"f130", U"130", U"C3", 0, 130},
        FreqRow{"f254_still_B3", U"254", U"B3", 0, 254}, FreqRow{"f255", U"255", U"C4", 0, 255},
        FreqRow{"f261", U"261", U"C4", 0, 261}, FreqRow{"f508_still_B4", U"508", U"B4", 0, 508},
        FreqRow{"f509", U"509", U"C5", 0, 509}, FreqRow{"f523", U"523", U"C5", 0, 523},
        FreqRow{"f65069_still_B11", U"65069", U"B11", 0, 65069},
        FreqRow{"f65070", U"65070", U"C12", 0, 65070},
        FreqRow{"f66976", U"66976", U"C12", 0, 66976},
        FreqRow{"f66977", U"66977", U"C12", 0, 66977}),
    RowTag{});

// The first and last whole hertz of each note of octave 4.
INSTANTIATE_TEST_SUITE_P(
    Octave4Bounds, FrequencyToNote,
    ::testing::Values(
        FreqRow{"C4_262", U"262", U"C4", 0, 262}, FreqRow{"C4_269", U"269", U"C4", 0, 269},
        FreqRow{"Db4_270", U"270", U"D4", 1, 270}, FreqRow{"Db4_285", U"285", U"D4", 1, 285},
        FreqRow{"D4_286", U"286", U"D4", 0, 286}, FreqRow{"D4_302", U"302", U"D4", 0, 302},
        FreqRow{"Eb4_303", U"303", U"E4", 1, 303}, FreqRow{"Eb4_320", U"320", U"E4", 1, 320},
        FreqRow{"E4_321", U"321", U"E4", 0, 321}, FreqRow{"E4_339", U"339", U"E4", 0, 339},
        FreqRow{"F4_340", U"340", U"F4", 0, 340}, FreqRow{"F4_359", U"359", U"F4", 0, 359},
        FreqRow{"Gb4_360", U"360", U"G4", 1, 360}, FreqRow{"Gb4_380", U"380", U"G4", 1, 380},
        FreqRow{"G4_381", U"381", U"G4", 0, 381}, FreqRow{"G4_403", U"403", U"G4", 0, 403},
        FreqRow{"Ab4_404", U"404", U"A4", 1, 404}, FreqRow{"Ab4_427", U"427", U"A4", 1, 427},
        FreqRow{"A4_428", U"428", U"A4", 0, 428}, FreqRow{"A4_452", U"452", U"A4", 0, 452},
        FreqRow{"Bb4_453", U"453", U"B4", 1, 453}, FreqRow{"Bb4_479", U"479", U"B4", 1, 479},
        FreqRow{"B4_480", U"480", U"B4", 0, 480}, FreqRow{"B4_508", U"508", U"B4", 0, 508}),
    RowTag{});

struct RefusedFreqRow
{
    const char* tag;
    Text freq;
    bool message; // "Nombre erroné" shown once, or a quiet refusal
};

class RefusedFrequency : public ::testing::TestWithParam<RefusedFreqRow>
{
};

TEST_P(RefusedFrequency, ChangesNothingAndSoundsNothing)
{
    const auto& row = GetParam();
    // A new Rig for each way in, so that the second pass cannot succeed on what the first left
    // behind.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed" : "button");
        Rig rig;
        // Values that no refused row would produce, so that any write to the panel shows up below.
        rig.panel.load(U"E3", U"165", 1);
        rig.panel.setFreqCaption(U"Note : mi 3");
        rig.panel.setNoteCaption(U"(165 Hz)");
        bool guardOffWhileShown = false;
        // Notes the guard's state at the moment the message is up. Looking after the conversion
        // would be too late, as the guard is on again by then.
        rig.messages.whileShown = [&] { guardOffWhileShown = !rig.converter.autoConvert(); };

        if (typed) {
            rig.panel.typeFreq(row.freq);
        } else {
            // The button reads what is already in the box, so the refused text has to be loaded
            // before the click.
            rig.panel.load(U"E3", row.freq, 1);
            rig.handlers.cmdFreqToNote_Click();
        }

        EXPECT_EQ(utf8(rig.panel.noteText()), "E3");
        // The refused text stays in the box for the user to correct; it is neither cleared nor put
        // back to 165.
        EXPECT_EQ(utf8(rig.panel.freqText()), utf8(row.freq));
        EXPECT_EQ(rig.panel.flatState(), 1);
        EXPECT_EQ(rig.panel.flatClicks(), 0);
        EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : mi 3");
        EXPECT_EQ(utf8(rig.panel.noteCaption()), "(165 Hz)");
        EXPECT_TRUE(rig.tone.requests.empty());
        if (row.message) {
            // An assertion, because the next line reads the first message.
            ASSERT_EQ(rig.messages.shown.size(), 1u);
            EXPECT_EQ(utf8(rig.messages.shown[0]), "Nombre erroné");
            EXPECT_TRUE(guardOffWhileShown);
        } else {
            EXPECT_TRUE(rig.messages.shown.empty());
        }
        EXPECT_TRUE(rig.converter.autoConvert());
    }
}

// The length comes first: more than five characters are refused quietly, whatever they are, so
// "1234.5" shows no message while "440.5" does. Within five characters, anything but the digits 0
// to 9 gives the message, once even for two bad characters; digits of other scripts are refused as
// well. A number equal to zero is refused quietly. Length counts code points, so four digits and
// an emoji make five.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFrequency,
    ::testing::Values(RefusedFreqRow{"empty", U"", false},
                      RefusedFreqRow{"six_digits", U"123456", false},
                      RefusedFreqRow{"six_with_point_length_first", U"1234.5", false},
                      RefusedFreqRow{"six_emoji",
                                     U"\U0001F3B5\U0001F3B5\U0001F3B5\U0001F3B5"
                                     U"\U0001F3B5\U0001F3B5",
                                     false},
                      RefusedFreqRow{"zero", U"0", false}, RefusedFreqRow{"zeros", U"00000", false},
                      RefusedFreqRow{"letter_last", U"44a", true},
                      RefusedFreqRow{"two_bad_one_message", U"a4b", true},
                      RefusedFreqRow{"minus_sign", U"-440", true},
                      RefusedFreqRow{"decimal_point", U"440.5", true},
                      RefusedFreqRow{"blank", U" ", true},
                      RefusedFreqRow{"inner_blank", U"4 4", true},
                      RefusedFreqRow{"arabic_indic_digits", U"\u0664\u0664\u0660", true},
                      RefusedFreqRow{"fullwidth_digits", U"\uFF14\uFF14\uFF10", true},
                      RefusedFreqRow{"emoji_counts_as_one", U"1234\U0001F3B5", true},
                      RefusedFreqRow{"lone_emoji", U"\U0001F3B5", true}),
    RowTag{});

// Moving the flat box from code sets off its click handler while the first conversion is still
// running. The test plays that through and checks that the inner run leaves no trace.
TEST(FrequencyToNoteNested, FlatChangeRunsANestedNoteConversionThatChangesNothing)
{
    struct Case
    {
        Text freq;
        std::int16_t flatBefore;
        const char* note;
        std::int16_t flatAfter;
    };
    // One case switches the flat on, the other off, since either change sets off the click.
    for (const auto& c : {Case{U"466", 0, "B4", 1}, Case{U"440", 1, "A4", 0}}) {
        Rig rig;
        rig.panel.load(U"C2", U"1", c.flatBefore);
        rig.panel.setFreqCaption(U"Note : do 2");
        std::vector<std::string> notesSeenByClick;
        // Stands in for the window, which calls the handler when the box changes.
        rig.panel.onFlatClick = [&] {
            notesSeenByClick.push_back(utf8(rig.panel.noteText()));
            rig.handlers.chkBemol_Click();
            // The outer conversion has not finished, so the inner one must not switch the guard
            // back on: later changes to the panel could then start conversions of their own.
            EXPECT_FALSE(rig.converter.autoConvert()); // a nested run ends off
        };

        rig.panel.typeFreq(c.freq);

        EXPECT_EQ(utf8(rig.panel.noteText()), c.note);
        EXPECT_EQ(rig.panel.flatState(), c.flatAfter);
        EXPECT_EQ(rig.panel.flatClicks(), 1);
        EXPECT_EQ(notesSeenByClick.size(), 1u);
        EXPECT_EQ(utf8(rig.panel.freqText()), utf8(c.freq));
        EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : do 2");
        // One tone for the two runs together: the outer conversion's own.
        EXPECT_EQ(rig.tone.requests.size(), 1u);
        // The outer conversion is the one that turns the guard on again, once it has finished.
        EXPECT_TRUE(rig.converter.autoConvert());
    }
}

} // namespace
} // namespace diapason::testing
