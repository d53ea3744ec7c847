// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the reference pitch changes in the presets, and the terminal's tone.
// The terminal's results themselves are checked on the built program
// (tests/cli).

#include "terminal.h"

#include "fakes.h"

#include <array>
#include <gtest/gtest.h>

namespace diapason::testing {
namespace {

// The six strings' notes, and what a preset writes at each reference: the
// note's frequency as the note conversion gives it, the same as `--note`.
// Worked out from A4 and twelve equal semitones (E3 is 17 below A4, A3 12,
// D4 7, G4 2; B4 is 2 above, E5 7), rounded to whole hertz.
constexpr std::array<const char*, 6> kStringNotes = {"E3", "A3", "D4", "G4", "B4", "E5"};

struct PresetRow
{
    const char* tag;
    double a4;
    std::array<const char*, 6> hz;
};

class PresetAtReference : public ::testing::TestWithParam<PresetRow>
{
};

TEST_P(PresetAtReference, WritesItsNotesFrequencyAsTheNoteConversionGivesIt)
{
    const auto& row = GetParam();
    const ReferencePitch reference(row.a4);
    const CLocaleNumbers numbers;
    RecordingTone silent;
    for (std::int16_t index = 0; index < 6; ++index) {
        const char* note = kStringNotes[static_cast<std::size_t>(index)];
        SCOPED_TRACE(note);
        Rig rig(true, reference);
        rig.handlers.optNote_Click(index);
        EXPECT_EQ(utf8(rig.panel.freqText()), row.hz[static_cast<std::size_t>(index)]);
        EXPECT_EQ(utf8(rig.panel.noteText()), note);
        EXPECT_EQ(rig.panel.flatState(), 0);
        // What `diapason --a4 A --note NOTE` answers.
        const Text asked(note, note + 2);
        EXPECT_EQ(
            utf8(noteToFrequencyInTerminal(asked, false, reference, false, silent, numbers).text),
            row.hz[static_cast<std::size_t>(index)]);
    }
}

// 415: E3 is 155.45, not the 440 value scaled (165 x 415 / 440 = 155.6);
// A3 207.5 and, at 435, 217.5 and at 443 221.5 stand a hair above the half
// (C0 = 16.3516 is a little above 440's own): 208, 218, 222. 443: E5 663.75.
INSTANTIATE_TEST_SUITE_P(
    Table, PresetAtReference,
    ::testing::Values(PresetRow{"a415", 415, {"155", "208", "277", "370", "466", "622"}},
                      PresetRow{"a432", 432, {"162", "216", "288", "385", "485", "647"}},
                      PresetRow{"a435", 435, {"163", "218", "290", "388", "488", "652"}},
                      PresetRow{"a440", 440, {"165", "220", "294", "392", "494", "659"}},
                      PresetRow{"a442", 442, {"166", "221", "295", "394", "496", "662"}},
                      PresetRow{"a443", 443, {"166", "222", "296", "395", "497", "664"}},
                      PresetRow{"a466", 466, {"175", "233", "311", "415", "523", "698"}}),
    RowTag{});

TEST(PresetAtReference, OutOfRangeWritesNothing)
{
    Rig rig(true, ReferencePitch(442.0));
    rig.handlers.SelectStringPreset(6);
    rig.handlers.SelectStringPreset(-1);
    EXPECT_EQ(utf8(rig.panel.freqText()), "440");
}

TEST(TerminalTone, SoundsTheResultFor200msOnlyWhenAsked)
{
    const CLocaleNumbers numbers;
    RecordingTone tone;
    EXPECT_EQ(
        utf8(noteToFrequencyInTerminal(U"A4", false, ReferencePitch(), false, tone, numbers).text),
        "440");
    EXPECT_EQ(utf8(frequencyToNoteInTerminal(U"466", ReferencePitch(), false, tone, numbers).text),
              "Bb4");
    EXPECT_TRUE(tone.requests.empty());

    EXPECT_EQ(
        utf8(noteToFrequencyInTerminal(U"Ab4", false, ReferencePitch(442.0), true, tone, numbers)
                 .text),
        "417");
    EXPECT_EQ(utf8(frequencyToNoteInTerminal(U"466", ReferencePitch(), true, tone, numbers).text),
              "Bb4");
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{417, 200}, {466, 200}}));

    // A refusal sounds nothing.
    tone.requests.clear();
    EXPECT_FALSE(noteToFrequencyInTerminal(U"H4", false, ReferencePitch(), true, tone, numbers).ok);
    EXPECT_FALSE(frequencyToNoteInTerminal(U"44a", ReferencePitch(), true, tone, numbers).ok);
    EXPECT_TRUE(tone.requests.empty());
}

} // namespace
} // namespace diapason::testing
