// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace diapason::testing {
namespace {

// Checks the flag behind live conversion, read through autoConvert(), which keeps a conversion's
// own writes from starting another. Typing raises Change, and its handler converts only while the
// flag is on; the conversion holds it off while it writes the boxes and sounds the tone, then
// gives back the value it found. The tables push valid and refused input through buttons, the flat
// box and typing, with the flag on and then off at entry. The single tests cover exceptions thrown
// halfway, the flag as seen from inside a tone, and the number of conversions one edit causes.
enum class Start { NoteButton, FreqButton, FlatClick, NoteTyped, FreqTyped };

// One way into a conversion and the box contents it meets. GoogleTest takes only letters, digits
// and underscores in parameter names and needs them unique within the table, so a new tag must
// keep to that.
struct GuardRow
{
    const char* tag;
    Start run;
    Text note;
    Text freq;
};

void start(Rig& rig, const GuardRow& row)
{
    // The flat box starts clear, so FlatClick turns it on before converting: A4 then counts as A
    // flat.
    rig.panel.load(row.note, row.freq, 0);
    switch (row.run) {
    case Start::NoteButton:
        rig.handlers.cmdNoteToFreq_Click();
        break;
    case Start::FreqButton:
        rig.handlers.cmdFreqToNote_Click();
        break;
    case Start::FlatClick:
        rig.panel.clickFlat();
        break;
    case Start::NoteTyped:
        rig.panel.typeNote(row.note);
        break;
    case Start::FreqTyped:
        rig.panel.typeFreq(row.freq);
        break;
    }
}

class GuardAfterConversion : public ::testing::TestWithParam<GuardRow>
{
};

// Live conversion stays on after every conversion, whatever the input.
TEST_P(GuardAfterConversion, IsOnAgain)
{
    Rig rig;
    start(rig, GetParam());
    EXPECT_TRUE(rig.converter.autoConvert());
}

// A conversion that starts with the guard off (as one run inside another does)
// gives back off; a Change with the guard off leaves it off too.
TEST_P(GuardAfterConversion, StaysOffWhenEnteredOff)
{
    Rig rig;
    rig.converter.setAutoConvert(false);
    start(rig, GetParam());
    EXPECT_FALSE(rig.converter.autoConvert());
}

// The rows reach the different ways out of a conversion: success, a note outside A to G (H4), an
// empty box, six digits where five are the limit, text that opens the message box (44a, x), and
// digits worth zero (0, 000), which are refused without a message. An exit that forgot to restore
// the flag would show up here.
INSTANTIATE_TEST_SUITE_P(
    Table, GuardAfterConversion,
    ::testing::Values(GuardRow{"note_button_valid", Start::NoteButton, U"A4", U"1"},
                      GuardRow{"note_button_invalid", Start::NoteButton, U"H4", U"1"},
                      GuardRow{"freq_button_valid", Start::FreqButton, U"A4", U"466"},
                      GuardRow{"freq_button_empty", Start::FreqButton, U"A4", U""},
                      GuardRow{"freq_button_too_long", Start::FreqButton, U"A4", U"123456"},
                      GuardRow{"freq_button_message", Start::FreqButton, U"A4", U"44a"},
                      GuardRow{"freq_button_zero", Start::FreqButton, U"A4", U"0"},
                      GuardRow{"flat_click_valid", Start::FlatClick, U"A4", U"1"},
                      GuardRow{"flat_click_invalid", Start::FlatClick, U"a", U"1"},
                      GuardRow{"note_typed_valid", Start::NoteTyped, U"B2", U"1"},
                      GuardRow{"note_typed_invalid", Start::NoteTyped, U"Z", U"1"},
                      GuardRow{"freq_typed_valid", Start::FreqTyped, U"A4", U"220"},
                      GuardRow{"freq_typed_message", Start::FreqTyped, U"A4", U"x"},
                      GuardRow{"freq_typed_zero", Start::FreqTyped, U"A4", U"000"}),
    RowTag{});

// An exception in mid-conversion must neither leave the click handler nor leave live conversion
// off for good. Each case fails at another point: the note direction at its write into the
// frequency box, the frequency direction at the message box that 44a opens.
TEST(Guard, FailureInsideAConversionStillGivesTheGuardBack)
{
    struct Case
    {
        const char* tag;
        Start run;
        Text note;
        Text freq;
    };
    for (const auto& c : {Case{"note_to_freq", Start::NoteButton, U"A4", U"1"},
                          Case{"freq_to_note", Start::FreqButton, U"A4", U"44a"}}) {
        SCOPED_TRACE(c.tag);
        Rig rig;
        rig.panel.onFreqChange = [] { throw std::runtime_error("write failed"); };
        rig.messages.whileShown = [] { throw std::runtime_error("box failed"); };
        // The throwing hooks are already in place, so this relies on load raising no Change;
        // otherwise the exception would escape here, outside any handler.
        rig.panel.load(c.note, c.freq, 0);
        if (c.run == Start::NoteButton) {
            EXPECT_NO_THROW(rig.handlers.cmdNoteToFreq_Click());
            // The caption written before the failure stays; no tone followed.
            EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : la 4");
        } else {
            EXPECT_NO_THROW(rig.handlers.cmdFreqToNote_Click());
        }
        EXPECT_TRUE(rig.tone.requests.empty());
        EXPECT_TRUE(rig.converter.autoConvert());
    }
}

// Three tones, three readings: typing C4 and the frequency button both sound theirs inside a
// conversion, with the flag off, while the beep button converts nothing and so finds it on.
TEST(Guard, IsOffWhileTheToneOfAConversionSounds)
{
    Rig rig;
    std::vector<bool> guardDuringTone;
    rig.tone.whilePlaying = [&] { guardDuringTone.push_back(rig.converter.autoConvert()); };
    rig.panel.typeNote(U"C4");
    rig.handlers.cmdFreqToNote_Click();
    rig.handlers.cmdBeep_Click();
    EXPECT_EQ(guardDuringTone, (std::vector<bool>{false, false, true}));
}

// With the flag off, A5 must not turn into 880, nor 220 into A3: each box keeps just what was
// typed and the caption stays as it was at the start.
TEST(Guard, ChangeWhileOffConvertsNothing)
{
    Rig rig;
    rig.converter.setAutoConvert(false);
    rig.panel.typeNote(U"A5");
    rig.panel.typeFreq(U"220");
    EXPECT_EQ(utf8(rig.panel.noteText()), "A5");
    EXPECT_EQ(utf8(rig.panel.freqText()), "220");
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Fréquence");
    EXPECT_TRUE(rig.tone.requests.empty());
    EXPECT_FALSE(rig.converter.autoConvert());
}

// Typing converts one way only: the write into the other box sets nothing off.
TEST(Guard, TypingGivesExactlyOneConversionAndOneTone)
{
    struct Case
    {
        const char* tag;
        // Picks the box typed into; the expected texts below hold for both boxes afterwards.
        bool intoNote;
        Text typed;
        const char* note;
        const char* freq;
        std::int32_t hz;
    };
    for (const auto& c : {Case{"note", true, U"A5", "A5", "880", 880},
                          Case{"freq", false, U"880", "A5", "880", 880},
                          Case{"freq_flat", false, U"466", "B4", "466", 466}}) {
        SCOPED_TRACE(c.tag);
        Rig rig;
        int noteChanges = 0;
        int freqChanges = 0;
        // Assigning a hook replaces the panel's own wiring, so each one must call the handler
        // itself; with the counter alone nothing would convert.
        rig.panel.onNoteChange = [&] {
            ++noteChanges;
            rig.handlers.txtNote_Change();
        };
        rig.panel.onFreqChange = [&] {
            ++freqChanges;
            rig.handlers.txtFreq_Change();
        };
        // A caption that no case here produces, so one left alone can be told from one rewritten:
        // only the note direction writes it.
        rig.panel.setFreqCaption(U"Note : mi 3");
        if (c.intoNote) {
            rig.panel.typeNote(c.typed);
        } else {
            rig.panel.typeFreq(c.typed);
        }
        EXPECT_EQ(utf8(rig.panel.noteText()), c.note);
        EXPECT_EQ(utf8(rig.panel.freqText()), c.freq);
        // Comparing the whole list also catches a second tone, which a conversion set off by the
        // other box's Change would add.
        EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{c.hz, 200}}));
        EXPECT_EQ(utf8(rig.panel.freqCaption()), c.intoNote ? "Note : la 5" : "Note : mi 3");
        EXPECT_TRUE(rig.converter.autoConvert());
        // The conversion's own writes did raise Change, and were ignored.
        EXPECT_GE(noteChanges + freqChanges, 2);
    }
}

} // namespace
} // namespace diapason::testing
