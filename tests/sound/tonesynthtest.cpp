// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonesynth.h"

#include "toneanalysis.h"
#include "tonesilent.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace diapason {
namespace {

using testing::kUnsoundable;
using testing::UnsoundableRequest;
using testing::zeroCrossingFrequency;

struct FrameCountCase
{
    const char* tag;
    int sampleRate;
    std::int32_t durationMs;
    std::size_t frames;
};

TEST(ToneSynthesis, HasExactlyTheRoundedNumberOfFrames)
{
    const FrameCountCase cases[] = {
        {"conversion tone, 200 ms", 48000, 200, 9600},
        {"loop piece, 1000 ms", 48000, 1000, 48000},
        {"shortest tone", 48000, 1, 48},
        {"44.1 kHz rounds 44.1 down", 44100, 1, 44},
        {"44.1 kHz rounds 132.3 down", 44100, 3, 132},
        {"22.05 kHz rounds 66.15 down", 22050, 3, 66},
        {"44.1 kHz rounds 308.7 up", 44100, 7, 309},
        {"44.1 kHz, 10 ms is whole", 44100, 10, 441},
    };
    for (const FrameCountCase& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(synthesizeTone(440, c.durationMs, c.sampleRate).size(), c.frames);
    }
}

TEST(ToneSynthesis, RequestsThatWouldAliasOrLastNoTimeAreEmpty)
{
    for (const UnsoundableRequest& c : kUnsoundable) {
        SCOPED_TRACE(c.tag);
        EXPECT_TRUE(synthesizeTone(c.frequencyHz, c.durationMs).empty());
    }
    EXPECT_EQ(synthesizeTone(23999, 200).size(), 9600u) << "just under half the rate sounds";
    EXPECT_EQ(synthesizeTone(1, 200).size(), 9600u) << "1 Hz sounds";
}

TEST(ToneSynthesis, PitchFromZeroCrossingsIsTheRequestedOneWithinATenthOfAPercent)
{
    // From the lowest to the highest frequency the conversions produce.
    const int frequencies[] = {15, 440, 880, 4186, 15804};
    for (const int hz : frequencies) {
        for (const std::int32_t ms : {200, 1000}) {
            SCOPED_TRACE(std::to_string(hz) + " Hz, " + std::to_string(ms) + " ms");
            const double measured = zeroCrossingFrequency(synthesizeTone(hz, ms));
            EXPECT_NEAR(measured, hz, hz * 0.001);
        }
    }
}

TEST(ToneSynthesis, StartsAndEndsAtSilenceAndPeaksAtAQuarterOfFullScale)
{
    // -12 dBFS is 8192 of 32767; the sampled crests of 440 Hz come within 0.1 % of it.
    const std::vector<std::int16_t> tone = synthesizeTone(440, 200);
    ASSERT_FALSE(tone.empty());
    const auto [low, high] = std::minmax_element(tone.begin(), tone.end());
    EXPECT_GE(*high, 8180);
    EXPECT_LE(*high, 8192);
    EXPECT_LE(*low, -8180);
    EXPECT_GE(*low, -8192);

    for (const int hz : {15, 440, 15804}) {
        for (const std::int32_t ms : {1, 5, 200, 1000}) {
            SCOPED_TRACE(std::to_string(hz) + " Hz, " + std::to_string(ms) + " ms");
            const std::vector<std::int16_t> t = synthesizeTone(hz, ms);
            ASSERT_GE(t.size(), 2u);
            EXPECT_LE(std::abs(t.front()), 2);
            EXPECT_LE(std::abs(t.back()), 2);
            if (ms < 200) {
                continue; // the fades of shorter tones are checked for steps below
            }
            // The fade: the first and last millisecond stay far below the crest.
            const auto firstMs = std::max_element(
                t.begin(), t.begin() + 48, [](int a, int b) { return std::abs(a) < std::abs(b); });
            EXPECT_LT(std::abs(*firstMs), 2000) << "no fade in";
            const auto lastMs = std::max_element(
                t.end() - 48, t.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
            EXPECT_LT(std::abs(*lastMs), 2000) << "no fade out";
        }
    }
}

// A step anywhere, at a join of the envelope above all, shows as a second
// difference far above what a smooth 440 Hz sine at this level has (about 27).
TEST(ToneSynthesis, HasNoStepWhereTheFadesJoinTheSteadyPart)
{
    for (const std::int32_t ms : {5, 8, 9, 200, 1000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        const std::vector<std::int16_t> t = synthesizeTone(440, ms);
        int worst = 0;
        for (std::size_t i = 1; i + 1 < t.size(); ++i) {
            worst = std::max(worst, std::abs(t[i + 1] - 2 * t[i] + t[i - 1]));
        }
        EXPECT_LE(worst, 45);
    }
}

struct LowToneCase
{
    const char* tag;
    std::int32_t frequencyHz;
    // The loudest sample of the tone's first and last 4 ms (192 frames), and of the
    // whole tone.
    int edgeFourMsAtMost;
    int peakAtLeast;
};

// A tone below hearing is a slow swing that a 4 ms fade would end near full
// level, a thump: it fades over its whole 200 ms instead, and still sounds.
// From 20 Hz on, a tone keeps the short fade: 10 to 4 ms before its end a
// 20 Hz sine is still above 3000.
TEST(ToneSynthesis, BelowHearingFadesOverItsWholeLengthAndEndsWithoutAStep)
{
    const LowToneCase cases[] = {
        {"1 Hz, the first digit of 196", 1, 100, 4000},
        {"16 Hz, C0", 16, 100, 7000},
        {"19 Hz, Eb0", 19, 100, 7000},
    };
    for (const LowToneCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::vector<std::int16_t> t = synthesizeTone(c.frequencyHz, 200);
        ASSERT_EQ(t.size(), 9600u) << "still its 200 ms";
        const auto louder = [](int a, int b) { return std::abs(a) < std::abs(b); };
        EXPECT_LE(std::abs(*std::max_element(t.end() - 192, t.end(), louder)), c.edgeFourMsAtMost);
        EXPECT_LE(std::abs(*std::max_element(t.begin(), t.begin() + 192, louder)),
                  c.edgeFourMsAtMost);
        EXPECT_GE(std::abs(*std::max_element(t.begin(), t.end(), louder)), c.peakAtLeast);
        int steepest = 0;
        for (std::size_t i = 1; i < t.size(); ++i) {
            steepest = std::max(steepest, std::abs(t[i] - t[i - 1]));
        }
        // A 19 Hz sine at this level moves up to 20 a sample; the 4 ms fade
        // from full level moved 60.
        EXPECT_LE(steepest, 25);
    }
    const std::vector<std::int16_t> twenty = synthesizeTone(20, 200);
    ASSERT_EQ(twenty.size(), 9600u);
    const auto [low, high] = std::minmax_element(twenty.end() - 480, twenty.end() - 192);
    EXPECT_GE(std::max(std::abs(*low), std::abs(*high)), 3000) << "20 Hz keeps the short fade";
}

TEST(ToneSynthesis, PiecesOfALongToneJoinWithoutASeam)
{
    const std::vector<std::int16_t> whole = synthesizeTone(440, 1000);
    ASSERT_EQ(whole.size(), 48000u);
    std::vector<std::int16_t> joined(whole.size());
    const std::int64_t cuts[] = {0, 7, 24000, 24001, 47990, 48000};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        synthesizeToneFrames(
            440, 48000, cuts[i],
            std::span(joined).subspan(static_cast<std::size_t>(cuts[i]),
                                      static_cast<std::size_t>(cuts[i + 1] - cuts[i])));
    }
    EXPECT_EQ(joined, whole);
}

TEST(ContinuousTone, OfOnePitchEndedAfterASecondIsThatSecondsTone)
{
    ContinuousTone tone(440);
    tone.endAt(48000 - 192);
    std::vector<std::int16_t> samples(48000 + 100);
    tone.render(0, samples);
    std::vector<std::int16_t> expected = synthesizeTone(440, 1000);
    expected.resize(samples.size(), 0);
    EXPECT_EQ(samples, expected);
}

// A loop's changes of pitch: the same pitch again changes nothing, another
// one carries the waveform on without a step and sounds from there.
struct PitchChangeRow
{
    const char* tag;
    std::int32_t from;
    std::int32_t to;
    std::int64_t at;
    double
        stepLimit; // the largest step between two samples of the higher sine: 8192 * 2 pi f / 48000
};

TEST(ContinuousTone, ChangesPitchWithoutAStep)
{
    const PitchChangeRow rows[] = {
        {"440 to 330 at a second", 440, 330, 48000, 472},
        {"330 to 440 mid-cycle", 330, 440, 48013, 472},
        {"lowest to highest", 16, 15804, 30001, 16948},
        {"A3 to E5", 220, 659, 47999, 707},
    };
    for (const PitchChangeRow& row : rows) {
        SCOPED_TRACE(row.tag);
        ContinuousTone tone(row.from);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(row.at + 24000));
        tone.render(0, std::span(samples).first(static_cast<std::size_t>(row.at)));
        tone.changePitch(row.at, row.to);
        tone.render(row.at, std::span(samples).subspan(static_cast<std::size_t>(row.at)));
        int worst = 0;
        for (std::size_t i = 1000; i < samples.size(); ++i) {
            worst = std::max(worst, std::abs(samples[i] - samples[i - 1]));
        }
        EXPECT_LE(worst, row.stepLimit + 1);
        const auto after =
            std::span<const std::int16_t>(samples).subspan(static_cast<std::size_t>(row.at + 48));
        EXPECT_NEAR(zeroCrossingFrequency(after), row.to, 0.5);

        ContinuousTone same(row.from);
        std::vector<std::int16_t> straight(samples.size());
        same.render(0, std::span(straight).first(static_cast<std::size_t>(row.at)));
        same.changePitch(row.at, row.from);
        same.render(row.at, std::span(straight).subspan(static_cast<std::size_t>(row.at)));
        std::vector<std::int16_t> unchanged(samples.size());
        ContinuousTone(row.from).render(0, unchanged);
        EXPECT_EQ(straight, unchanged);
    }
}

// At 12 kHz a frame is a quarter turn and at 6 kHz an eighth: the samples
// of the loop's tone are the sine's exact values, 8192 at full amplitude
// and 5792 at 45 degrees.
TEST(ContinuousToneStream, StartsAsAToneOfItsPitchDoesFadeInIncluded)
{
    ContinuousToneStream tone(12000);
    std::vector<std::int16_t> samples(200);
    tone.render(samples);
    const std::vector<std::int16_t> single = synthesizeTone(12000, 1000);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), single.begin()));
    EXPECT_EQ(samples[0], 0);
    const std::vector<std::int16_t> steady(samples.begin() + 196, samples.end());
    EXPECT_EQ(steady, (std::vector<std::int16_t>{0, 8192, 0, -8192}));
}

TEST(ContinuousToneStream, ChangesPitchWithThePhaseCarryingOn)
{
    struct Case
    {
        const char* tag;
        std::size_t framesBefore;
        std::int32_t newHz;
        std::vector<std::int16_t> after;
    };
    const Case cases[] = {
        // The step into the first frame after the change is the old pitch's.
        {"from a quarter turn", 201, 6000, {8192, 5792, 0, -5792, -8192, -5792}},
        {"from half a turn", 202, 6000, {0, -5792, -8192, -5792, 0, 5792}},
        {"the same pitch again", 201, 12000, {8192, 0, -8192, 0, 8192, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ContinuousToneStream tone(12000);
        std::vector<std::int16_t> before(c.framesBefore);
        tone.render(before);
        tone.setFrequency(c.newHz);
        std::vector<std::int16_t> after(c.after.size());
        tone.render(after);
        EXPECT_EQ(after, c.after);
    }
}

TEST(ContinuousToneStream, FadesOutOverFourMillisecondsThenStaysSilent)
{
    ContinuousToneStream tone(12000);
    std::vector<std::int16_t> steady(400);
    tone.render(steady);
    tone.fadeOut();
    EXPECT_FALSE(tone.finished());
    std::vector<std::int16_t> fade(192);
    tone.render(fade);
    EXPECT_TRUE(tone.finished());
    // Full at its start, silent at its end: the end of a tone.
    EXPECT_GE(*std::max_element(fade.begin(), fade.begin() + 4), 8180);
    for (std::size_t i = 188; i < 192; ++i) {
        EXPECT_LE(std::abs(fade[i]), 5) << "frame " << i;
    }
    EXPECT_EQ(fade.back(), 0);
    tone.fadeOut();
    std::vector<std::int16_t> after(10, 1);
    tone.render(after);
    EXPECT_EQ(after, std::vector<std::int16_t>(10, 0));
}

// A loop's next piece is often queued before the one before it has all been
// rendered: its pitch waits for its frame, whatever the blocks rendered.
TEST(ContinuousToneStream, AChangeAskedAheadTakesEffectAtItsFrame)
{
    struct Change
    {
        std::int64_t at;
        std::int32_t hz;
    };
    struct Case
    {
        const char* tag;
        std::vector<Change> changes; // asked for once 201 frames are rendered
        std::vector<std::size_t> blocks;
        std::vector<std::int16_t> after;
    };
    const Case cases[] = {
        {"four frames ahead, one block",
         {{205, 6000}},
         {10},
         {8192, 0, -8192, 0, 8192, 5792, 0, -5792, -8192, -5792}},
        {"four frames ahead, a block ending there",
         {{205, 6000}},
         {4, 6},
         {8192, 0, -8192, 0, 8192, 5792, 0, -5792, -8192, -5792}},
        {"four frames ahead, blocks across it",
         {{205, 6000}},
         {3, 1, 1, 5},
         {8192, 0, -8192, 0, 8192, 5792, 0, -5792, -8192, -5792}},
        {"a frame rendered already: the next one",
         {{150, 6000}},
         {6},
         {8192, 5792, 0, -5792, -8192, -5792}},
        {"two ahead, each at its frame",
         {{205, 6000}, {209, 12000}},
         {12},
         {8192, 0, -8192, 0, 8192, 5792, 0, -5792, -8192, 0, 8192, 0}},
        {"the second asked for an earlier frame: after the first",
         {{207, 12000}, {203, 6000}},
         {10},
         {8192, 0, -8192, 0, 8192, 0, -8192, -5792, 0, 5792}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ContinuousToneStream tone(12000);
        std::vector<std::int16_t> before(201);
        tone.render(before);
        for (const Change& change : c.changes) {
            tone.setToneAt(change.at, change.hz, Timbre::Pure);
        }
        std::vector<std::int16_t> after;
        for (const std::size_t size : c.blocks) {
            std::vector<std::int16_t> block(size);
            tone.render(block);
            after.insert(after.end(), block.begin(), block.end());
        }
        EXPECT_EQ(after, c.after);
    }
}

TEST(ContinuousToneStream, AFadeOutAskedAheadComesAtItsFrame)
{
    ContinuousToneStream tone(12000);
    std::vector<std::int16_t> steady(400);
    tone.render(steady);
    tone.fadeOutAt(500);
    EXPECT_EQ(tone.fadeOutLeft(), 292);
    std::vector<std::int16_t> carried(100);
    tone.render(carried);
    EXPECT_EQ(*std::min_element(carried.begin(), carried.end()), -8192);
    EXPECT_EQ(std::vector<std::int16_t>(carried.end() - 4, carried.end()),
              (std::vector<std::int16_t>{0, 8192, 0, -8192}));
    std::vector<std::int16_t> fade(192);
    tone.render(fade);
    EXPECT_TRUE(tone.finished());
    EXPECT_GE(*std::max_element(fade.begin(), fade.begin() + 4), 8180);
    EXPECT_EQ(fade.back(), 0);
    // Asked again, for a frame further on, the fade-out already set stays.
    tone.fadeOutAt(2000);
    EXPECT_TRUE(tone.finished());
}

// The level of one frequency in `samples` at 48 kHz, in dB against full
// scale's sine: a single DFT bin over whole cycles of the fundamental.
double levelAt(std::span<const std::int16_t> samples, double hz)
{
    double re = 0.0;
    double im = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double angle = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0;
        re += samples[i] * std::cos(angle);
        im += samples[i] * std::sin(angle);
    }
    const double amplitude = 2.0 * std::hypot(re, im) / static_cast<double>(samples.size());
    return 20.0 * std::log10(std::max(amplitude, 1e-9) / 32767.0);
}

double rmsDb(std::span<const std::int16_t> samples)
{
    double power = 0.0;
    for (const std::int16_t s : samples) {
        power += static_cast<double>(s) * s;
    }
    return 10.0 * std::log10(power / static_cast<double>(samples.size()));
}

// The steady part of a second's tone: its fades left aside, 0.9 s, which is
// whole cycles of every frequency below.
std::span<const std::int16_t> steady(const std::vector<std::int16_t>& tone)
{
    return std::span<const std::int16_t>(tone).subspan(2400, 43200);
}

TEST(RichTimbre, IsAsLoudAsTheSineAndPeaksBelowHalfFullScale)
{
    struct Row
    {
        const char* tag;
        std::int32_t frequencyHz;
    };
    const Row rows[] = {
        {"E2, the guitar's lowest", 82},   {"E3", 165}, {"A4", 440}, {"1 kHz", 1000},
        {"4 kHz, harmonics 2 to 5", 4000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const std::vector<std::int16_t> pure = synthesizeTone(row.frequencyHz, 1000);
        const std::vector<std::int16_t> rich =
            synthesizeTone(row.frequencyHz, 1000, kToneSampleRate, Timbre::Rich);
        ASSERT_EQ(rich.size(), pure.size());
        EXPECT_NEAR(rmsDb(steady(rich)), rmsDb(steady(pure)), 0.1);
        const auto [low, high] = std::minmax_element(rich.begin(), rich.end());
        EXPECT_LT(std::max(-static_cast<int>(*low), static_cast<int>(*high)), 16384);
        EXPECT_NE(rich, pure);
    }
}

TEST(RichTimbre, HasASawtoothsHarmonicsBelowTheCutAndNothingAbove)
{
    // dB against the fundamental, 20 log10(1/n); "absent" below -60.
    constexpr double kAbsent = -1000.0;
    struct Row
    {
        const char* tag;
        std::int32_t frequencyHz;
        double relativeDb[7]; // harmonics 2 to 8
    };
    const Row rows[] = {
        {"A3, all eight", 220, {-6.0, -9.5, -12.0, -14.0, -15.6, -16.9, -18.1}},
        {"1 kHz, all eight", 1000, {-6.0, -9.5, -12.0, -14.0, -15.6, -16.9, -18.1}},
        {"5 kHz, up to the fourth (20 kHz; 25 kHz would pass 21.6 kHz)",
         5000,
         {-6.0, -9.5, -12.0, kAbsent, kAbsent, kAbsent, kAbsent}},
        {"15 kHz, a sine", 15000, {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const std::vector<std::int16_t> tone =
            synthesizeTone(row.frequencyHz, 1000, kToneSampleRate, Timbre::Rich);
        const double fundamental = levelAt(steady(tone), row.frequencyHz);
        for (int n = 2; n <= 8; ++n) {
            SCOPED_TRACE(n);
            const double hz = static_cast<double>(n) * row.frequencyHz;
            // Above half the rate a harmonic would fold back to rate - n f.
            const double heardAt = hz < 24000.0 ? hz : 48000.0 - std::fmod(hz, 48000.0);
            const double level = levelAt(steady(tone), heardAt) - fundamental;
            if (row.relativeDb[n - 2] == kAbsent) {
                EXPECT_LT(level, -60.0);
            } else {
                EXPECT_NEAR(level, row.relativeDb[n - 2], 0.1);
            }
        }
        // Nothing between the cut and half the rate either.
        for (const double hz : {21600.0, 22000.0, 23000.0, 23900.0}) {
            EXPECT_LT(levelAt(steady(tone), hz) - fundamental, -60.0) << hz << " Hz";
        }
    }
    // Above the cut the rich tone is the sine itself, sample for sample.
    EXPECT_EQ(synthesizeTone(22000, 200, kToneSampleRate, Timbre::Rich),
              synthesizeTone(22000, 200));
}

TEST(RichTimbre, FadesAsTheSineDoes)
{
    struct Row
    {
        const char* tag;
        std::int32_t frequencyHz;
        std::int32_t durationMs;
        std::size_t fadeFrames;
    };
    const Row rows[] = {
        {"4 ms", 440, 200, 192},
        {"1 Hz, over its whole length", 1, 200, 4800},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const std::vector<std::int16_t> tone =
            synthesizeTone(row.frequencyHz, row.durationMs, kToneSampleRate, Timbre::Rich);
        EXPECT_EQ(tone.front(), 0);
        EXPECT_LE(std::abs(tone.back()), 1);
        // The first and last few frames are near silence: no click.
        const std::size_t edge = row.fadeFrames / 48;
        for (std::size_t i = 0; i < edge; ++i) {
            EXPECT_LE(std::abs(tone[i]), 400) << "frame " << i;
            EXPECT_LE(std::abs(tone[tone.size() - 1 - i]), 400) << "frame from the end " << i;
        }
    }
}

// No step where the pitch changes: a second difference is bounded by the
// tone's curvature, the sum over its harmonics of a_n (2 pi n f / rate)^2,
// and by the change of its slope there, the sum of a_n 2 pi n (f' - f) / rate
// (a_n = 8192 / n / 1.236 for eight harmonics, 8192 for the sine); a step
// would be thousands more, and an error in a harmonic's phase a step.
TEST(RichTimbre, JoinsAndChangesPitchWithoutAStep)
{
    struct Row
    {
        const char* tag;
        Timbre timbre;
        std::int32_t from;
        std::int32_t to;
        std::int64_t at;
        int secondDifferenceLimit; // curvature + change of slope, + 2 for rounding
    };
    const Row rows[] = {
        {"rich, 440 to 330 at a second", Timbre::Rich, 440, 330, 48000, 791 + 763 + 2},
        {"rich, 330 to 440 mid-cycle", Timbre::Rich, 330, 440, 48013, 791 + 763 + 2},
        {"rich, A3 to E5", Timbre::Rich, 220, 659, 47999, 1775 + 3047 + 2},
        {"rich, the same pitch again", Timbre::Rich, 440, 440, 47989, 791 + 2},
        {"pure, A3 to E5", Timbre::Pure, 220, 659, 47999, 61 + 471 + 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        ContinuousToneStream stream(row.from, kToneSampleRate, row.timbre);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(row.at + 24000));
        const auto at = static_cast<std::size_t>(row.at);
        // Pieces of uneven length, as an output's blocks are.
        for (std::size_t done = 0; done < at;) {
            const std::size_t n = std::min<std::size_t>(at - done, 997);
            stream.render(std::span(samples).subspan(done, n));
            done += n;
        }
        stream.setTone(row.to, row.timbre);
        stream.render(std::span(samples).subspan(at));
        int worst = 0;
        for (std::size_t i = 1000; i + 1 < samples.size(); ++i) {
            worst = std::max(worst, std::abs(samples[i + 1] - 2 * samples[i] + samples[i - 1]));
        }
        EXPECT_LE(worst, row.secondDifferenceLimit);
        const auto after = std::span<const std::int16_t>(samples).subspan(at + 2400, 19200);
        EXPECT_GT(levelAt(after, row.to), -20.0) << "the new pitch sounds";
        if (row.from == row.to) {
            std::vector<std::int16_t> straight(samples.size());
            ContinuousTone(row.from, kToneSampleRate, row.timbre).render(0, straight);
            EXPECT_EQ(samples, straight);
        }
    }
}

// A new shape of waveform at a join, another timbre or a harmonic that
// leaves, is crossfaded in over 4 ms (192 frames) at the phase going on: the
// join's first frame is the old shape's, after the fade the new shape plays
// alone, and no frame between steps further than the steeper of the two
// does, plus what the crossfade adds (at most 164 from pure to rich).
TEST(RichTimbre, ANewShapeAtAJoinIsCrossfadedInWithThePhaseGoingOn)
{
    struct Row
    {
        const char* tag;
        std::int32_t from;
        Timbre fromTimbre;
        std::int32_t to;
        Timbre toTimbre;
        std::int64_t at;
        int stepLimit;
        // The tone after the fade, a tone of the new shape from the start:
        // 440 Hz keeps its phase whatever the join.
        bool sameAsFromTheStart;
    };
    const Row rows[] = {
        // A pure to rich jump would be up to 8886.
        {"pure to rich", 440, Timbre::Pure, 440, Timbre::Rich, 48000, 3054 + 164 + 2, true},
        {"pure to rich mid-cycle", 440, Timbre::Pure, 440, Timbre::Rich, 48013, 3054 + 164 + 2,
         true},
        {"rich to pure", 440, Timbre::Rich, 440, Timbre::Pure, 48013, 3054 + 164 + 2, true},
        // The eighth harmonic of F7 would pass the cut: it fades out.
        {"rich E7 to F7", 2637, Timbre::Rich, 2794, Timbre::Rich, 48000, 17055 + 200, false},
        // At A7 the seventh and eighth harmonics of E7 would fold back: they
        // fade out at E7's pitch (dropped at once, a step of 536 at the join).
        // The fading shape is steeper than either tone: at most 22899, its
        // harmonics 1 to 6 at A7's pitch, 7 and 8 at E7's.
        {"rich E7 to A7", 2637, Timbre::Rich, 3520, Timbre::Rich, 48000, 22899 + 200, false},
        {"rich E7 to A7 mid-cycle", 2637, Timbre::Rich, 3520, Timbre::Rich, 48007, 22899 + 200,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const auto at = static_cast<std::size_t>(row.at);
        ContinuousTone tone(row.from, kToneSampleRate, row.fromTimbre);
        std::vector<std::int16_t> samples(at + 4800);
        tone.render(0, std::span(samples).first(at));
        tone.change(row.at, row.to, row.toTimbre);
        tone.render(row.at, std::span(samples).subspan(at));
        EXPECT_EQ(tone.timbre(), row.toTimbre);

        std::vector<std::int16_t> old(at + 1);
        ContinuousTone(row.from, kToneSampleRate, row.fromTimbre).render(0, old);
        EXPECT_LE(std::abs(samples[at] - old[at]), 1) << "a step at the join";
        int worst = 0;
        for (std::size_t i = at - 200; i < at + 400; ++i) {
            worst = std::max(worst, std::abs(samples[i] - samples[i - 1]));
        }
        EXPECT_LE(worst, row.stepLimit);
        if (row.sameAsFromTheStart) {
            const std::vector<std::int16_t> after =
                synthesizeTone(row.to, 2000, kToneSampleRate, row.toTimbre);
            EXPECT_TRUE(std::equal(samples.begin() + row.at + 192, samples.end(),
                                   after.begin() + row.at + 192));
            EXPECT_FALSE(std::equal(samples.begin() + row.at, samples.begin() + row.at + 192,
                                    after.begin() + row.at))
                << "no crossfade";
        }
    }
}

TEST(SilentToneOutput, KeepsTheDurationOfWhatWouldSoundAndNoTimeForTheRest)
{
    using Clock = std::chrono::steady_clock;
    SilentToneOutput output;
    const Clock::time_point start = Clock::now();
    output.play(440, 200);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));

    for (const UnsoundableRequest& c : kUnsoundable) {
        SCOPED_TRACE(c.tag);
        const Clock::time_point before = Clock::now();
        output.play(c.frequencyHz, c.durationMs);
        EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(50)); // sanity deadline
    }
}

} // namespace
} // namespace diapason
