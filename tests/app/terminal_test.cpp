// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the reference pitch changes outside the conversions (the presets,
// the window's title), and the terminal's tone. The terminal's results
// themselves are checked on the built program (tests/cli).

#include "fakes.h"
#include "terminal.h"

#include <gtest/gtest.h>

namespace diapason::testing {
namespace {

// Checks what depends on the reference pitch: the presets, the window title and the terminal's two
// conversions. Preset rows pass a pitch to a Rig, click one preset and read the boxes back; the
// other tests mostly call the functions directly and look at the returned text. A ReferencePitch
// built without a value gives the same title and the same A4 as 440. RecordingTone keeps the tone
// requests, so silence is checked as an empty list.
struct PresetRow
{
    const char* tag;
    double a4;
    std::int16_t index;
    const char* freq;
    const char* note;
};

class PresetAtReference : public ::testing::TestWithParam<PresetRow>
{
};

TEST_P(PresetAtReference, WritesItsValueScaledToWholeHertz)
{
    const auto& row = GetParam();
    // The preset writes only hertz, so the note must come from converting that rounded text back
    // at the same reference: at 442, 166 has to read as E3.
    Rig rig(true, ReferencePitch(row.a4));
    rig.handlers.optNote_Click(row.index);
    EXPECT_EQ(utf8(rig.panel.freqText()), row.freq);
    EXPECT_EQ(utf8(rig.panel.noteText()), row.note);
    EXPECT_EQ(rig.panel.flatState(), 0);
}

// 165 x 442 / 440 = 165.75; 220 x 415 / 440 = 207.5 and 220 x 435 / 440 =
// 217.5, halves to even; 659 x 442 / 440 = 661.995.
INSTANTIATE_TEST_SUITE_P(Table, PresetAtReference,
                         ::testing::Values(PresetRow{"a442_E", 442, 0, "166", "E3"},
                                           PresetRow{"a442_A", 442, 1, "221", "A3"},
                                           PresetRow{"a442_high_E", 442, 5, "662", "E5"},
                                           PresetRow{"a415_A_half", 415, 1, "208", "A3"},
                                           PresetRow{"a415_E", 415, 0, "156", "E3"},
                                           PresetRow{"a435_A_half", 435, 1, "218", "A3"},
                                           PresetRow{"a435_D", 435, 2, "291", "D4"},
                                           PresetRow{"a440_B", 440, 4, "494", "B4"}),
                         RowTag{});

TEST(PresetAtReference, OutOfRangeWritesNothing)
{
    // The starting text is not scaled with the reference, so 440 left in the box shows that
    // nothing was written.
    Rig rig(true, ReferencePitch(442.0));
    rig.handlers.SelectStringPreset(6);
    EXPECT_EQ(utf8(rig.panel.freqText()), "440");
}

TEST(WindowTitle, SaysTheReferenceWhenItIsNot440)
{
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch())), "Calcul de fréquence");
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(440.0))), "Calcul de fréquence");
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(442.0))), "Calcul de fréquence (la = 442 Hz)");
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(415.0))), "Calcul de fréquence (la = 415 Hz)");
    // The decimals follow the value: a comma, no padding zeros after 442,5, and the inner zero of
    // 400,05 kept.
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(442.5))), "Calcul de fréquence (la = 442,5 Hz)");
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(415.25))), "Calcul de fréquence (la = 415,25 Hz)");
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(400.05))), "Calcul de fréquence (la = 400,05 Hz)");
    // 440.1 has no exact binary form, yet it must print as 440,1 and not be taken for 440.
    EXPECT_EQ(utf8(WindowTitle(ReferencePitch(440.1))), "Calcul de fréquence (la = 440,1 Hz)");
}

TEST(TerminalTone, SoundsTheResultFor200msOnlyWhenAsked)
{
    const CLocaleNumbers numbers;
    RecordingTone tone;
    EXPECT_EQ(
        utf8(NoteToFrequencyInTerminal(U"A4", false, ReferencePitch(), false, tone, numbers).text),
        "440");
    EXPECT_EQ(utf8(FrequencyToNoteInTerminal(U"466", ReferencePitch(), false, tone, numbers).text),
              "Bb4");
    EXPECT_TRUE(tone.requests.empty());

    EXPECT_EQ(
        utf8(NoteToFrequencyInTerminal(U"Ab4", false, ReferencePitch(442.0), true, tone, numbers)
                 .text),
        "417");
    EXPECT_EQ(utf8(FrequencyToNoteInTerminal(U"466", ReferencePitch(), true, tone, numbers).text),
              "Bb4");
    // One semitone below 442 is 442 / 2^(1/12) = 417.19, hence 417. The other direction sounds the
    // frequency it was given.
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{417, 200}, {466, 200}}));

    // A refusal sounds nothing.
    tone.requests.clear();
    // Sound is asked for in both calls, so the empty list comes from the refusal alone.
    EXPECT_FALSE(NoteToFrequencyInTerminal(U"H4", false, ReferencePitch(), true, tone, numbers).ok);
    EXPECT_FALSE(FrequencyToNoteInTerminal(U"44a", ReferencePitch(), true, tone, numbers).ok);
    EXPECT_TRUE(tone.requests.empty());
}

} // namespace
} // namespace diapason::testing
