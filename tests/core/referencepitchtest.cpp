// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Both conversions at another A4: every result follows it. The expected
// values are A4 x 2^(n/12) worked out apart, rounded to whole hertz. Then
// the window's title and its opening frequency at that A4.

#include "fakes.h"

#include <gtest/gtest.h>

namespace diapason::testing {
namespace {

// The flat is a field of its own because it is not part of the typed note: A flat is the note A4
// with flat at 1.
struct NoteRow
{
    const char* tag;
    double a4;
    Text note;
    std::int16_t flat;
    const char* freq;
    const char* caption;
};

class NoteAtReference : public ::testing::TestWithParam<NoteRow>
{
};

// The pitch is handed over when the rig is built, and everything after that goes through the panel
// as a user's typing would.
TEST_P(NoteAtReference, TypedNoteGivesItsFrequencyThere)
{
    const auto& row = GetParam();
    Rig rig(true, ReferencePitch(row.a4));
    // The panel starts from texts that no row expects, so a correct result can only come from the
    // typing. The flat has to be loaded before the note is typed, since the conversion reads it:
    // 415 x 2^(-1/12) is 391.7, hence 392.
    rig.panel.load(U"C1", U"33", row.flat);
    rig.panel.typeNote(row.note);
    EXPECT_EQ(utf8(rig.panel.freqText()), row.freq);
    EXPECT_EQ(utf8(rig.panel.freqCaption()), row.caption);
    // An ASSERT, because the next line reads the first request; exactly one also means that one
    // typed note does not sound twice.
    ASSERT_EQ(rig.tone.requests.size(), 1u);
    EXPECT_EQ(rig.tone.requests[0].ms, 200);
    EXPECT_TRUE(rig.converter.autoConvert());
}

// C4 lies nine semitones below A4, so at 435 it is 435 x 2^(-9/12) = 258.65, shown as 259. B9 lies
// 62 above: 442 x 2^(62/12) gives 15876.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteAtReference,
    ::testing::Values(NoteRow{"a415_A4", 415, U"A4", 0, "415", "Note : la 4"},
                      NoteRow{"a415_A4_flat", 415, U"A4", 1, "392", "Note : la 4 (bémol)"},
                      NoteRow{"a435_A4", 435, U"A4", 0, "435", "Note : la 4"},
                      NoteRow{"a435_C4", 435, U"C4", 0, "259", "Note : do 4"},
                      NoteRow{"a440_A0", 440, U"A0", 0, "28", "Note : la 0"},
                      NoteRow{"a442_A4", 442, U"A4", 0, "442", "Note : la 4"},
                      NoteRow{"a442_E3", 442, U"E3", 0, "166", "Note : mi 3"},
                      NoteRow{"a442_B9", 442, U"B9", 0, "15876", "Note : si 9"},
                      NoteRow{"a480_A4", 480, U"A4", 0, "480", "Note : la 4"}),
    RowTag{});

struct FreqRow
{
    const char* tag;
    double a4;
    Text freq;
    const char* note;
    std::int16_t flat;
};

class FrequencyAtReference : public ::testing::TestWithParam<FreqRow>
{
};

TEST_P(FrequencyAtReference, TypedFrequencyGivesTheNearestNoteThere)
{
    const auto& row = GetParam();
    Rig rig(true, ReferencePitch(row.a4));
    rig.panel.typeFreq(row.freq);
    EXPECT_EQ(utf8(rig.panel.noteText()), row.note);
    EXPECT_EQ(rig.panel.flatState(), row.flat);
    // The caption repeats the frequency as it was typed, not that of the note found.
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "(" + utf8(row.freq) + " Hz)");
}

INSTANTIATE_TEST_SUITE_P(Table, FrequencyAtReference,
                         ::testing::Values(FreqRow{"a415_f415", 415, U"415", "A4", 0},
                                           FreqRow{"a415_f440_Bb4", 415, U"440", "B4", 1},
                                           FreqRow{"a435_f435", 435, U"435", "A4", 0},
                                           FreqRow{"a435_f261", 435, U"261", "C4", 0},
                                           FreqRow{"a442_f442", 442, U"442", "A4", 0},
                                           FreqRow{"a442_f429_Ab4", 442, U"429", "A4", 1},
                                           FreqRow{"a442_f430", 442, U"430", "A4", 0}),
                         RowTag{});

// The comparisons are exact on purpose: working C0 out from 440 gives 16.351597..., which would
// not equal the constant.
TEST(ReferencePitch, At440IsTheConstantItselfAndStandard)
{
    EXPECT_EQ(ReferencePitch().c0(), 16.3516);
    EXPECT_EQ(ReferencePitch(440.0).c0(), 16.3516);
    EXPECT_TRUE(ReferencePitch(440.0).isStandard());
    EXPECT_FALSE(ReferencePitch(442.0).isStandard());
}

// The title uses a decimal comma and as many decimals as the pitch needs: 442 has none, 442.5 has
// one, and 400.05 keeps its inner zero.
TEST(WindowTitle, PutsTheReferenceAfterItWhenItIsNot440)
{
    EXPECT_EQ(utf8(windowTitle(ReferencePitch())), "Calcul de fréquence");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(440.0))), "Calcul de fréquence");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(442.0))), "Calcul de fréquence — la = 442 Hz");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(415.0))), "Calcul de fréquence — la = 415 Hz");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(442.5))), "Calcul de fréquence — la = 442,5 Hz");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(415.25))), "Calcul de fréquence — la = 415,25 Hz");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(400.05))), "Calcul de fréquence — la = 400,05 Hz");
    EXPECT_EQ(utf8(windowTitle(ReferencePitch(440.1))), "Calcul de fréquence — la = 440,1 Hz");
}

TEST(StartFrequency, IsA4AsTheNoteConversionGivesIt)
{
    EXPECT_EQ(utf8(startFrequency(ReferencePitch())), "440");
    EXPECT_EQ(utf8(startFrequency(ReferencePitch(415.0))), "415");
    // 442.5 x 16.3516 / 16.35159798 is a hair above the half.
    EXPECT_EQ(utf8(startFrequency(ReferencePitch(442.5))), "443");
    EXPECT_EQ(utf8(startFrequency(ReferencePitch(400.0))), "400");
    EXPECT_EQ(utf8(startFrequency(ReferencePitch(480.0))), "480");
}

} // namespace
} // namespace diapason::testing
