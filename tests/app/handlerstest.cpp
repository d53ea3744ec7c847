// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace diapason::testing {
namespace {

// Drives the form's handlers on a Rig of fakes and checks what ends up in the boxes, the captions,
// the recorded tone requests and the loop timer. A default Rig has already been through Load, with
// A4 and 440 in the boxes and live conversion on; Rig(false) stops before it. While conversion is
// on, a typed or preset value that can be read converts into the other box and sounds for 200 ms.
// A loop tick runs the pending events first, then looks at the window and the loop state, and only
// then asks for a piece or for the end of the loop.
TEST(Load, OpensWithDesignValuesInSilenceAndSwitchesLiveConversionOn)
{
    Rig rig(false);
    // A Change before Load, as when the boxes receive their design texts.
    rig.panel.typeNote(U"A4");
    rig.panel.typeFreq(U"440");
    EXPECT_FALSE(rig.converter.autoConvert());

    rig.handlers.Form_Load();

    EXPECT_TRUE(rig.converter.autoConvert());
    EXPECT_EQ(utf8(rig.panel.noteText()), "A4");
    EXPECT_EQ(utf8(rig.panel.freqText()), "440");
    EXPECT_EQ(rig.panel.flatState(), 0);
    EXPECT_EQ(rig.panel.loopState(), 0);
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Fréquence");
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "Note A0 à G9");
    EXPECT_TRUE(rig.tone.requests.empty());

    rig.panel.typeNote(U"D4"); // the first Change after Load converts
    EXPECT_EQ(utf8(rig.panel.freqText()), "294");
}

// freq is the text expected in the box and hz the number asked of the tone, so a row checks both
// ends of the conversion.
struct PresetRow
{
    const char* tag;
    std::int16_t index;
    const char* freq;
    const char* note;
    std::int32_t hz;
};

class Preset : public ::testing::TestWithParam<PresetRow>
{
};

TEST_P(Preset, WritesItsValueWhichConvertsAndSounds)
{
    const auto& row = GetParam();
    Rig rig;
    // Start from values that are in no row of the table, so that each result below must have been
    // written. With index 3, the text 466 becomes 392, which converts to G4, clears the flat state
    // that was 1, captions the note "(392 Hz)" and sounds 392 for 200 ms.
    rig.panel.load(U"Bb3", U"466", 1);
    rig.panel.setFreqCaption(U"Note : la 5");

    rig.handlers.optNote_Click(row.index);

    EXPECT_EQ(utf8(rig.panel.freqText()), row.freq);
    EXPECT_EQ(utf8(rig.panel.noteText()), row.note);
    EXPECT_EQ(rig.panel.flatState(), 0);
    EXPECT_EQ(utf8(rig.panel.noteCaption()), std::string("(") + row.freq + " Hz)");
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : la 5");
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{row.hz, 200}}));
    EXPECT_TRUE(rig.converter.autoConvert());
}

INSTANTIATE_TEST_SUITE_P(Guitar, Preset,
                         ::testing::Values(PresetRow{"index0_E3", 0, "165", "E3", 165},
                                           PresetRow{"index1_A3", 1, "220", "A3", 220},
                                           PresetRow{"index2_D4", 2, "294", "D4", 294},
                                           PresetRow{"index3_G4", 3, "392", "G4", 392},
                                           PresetRow{"index4_B4", 4, "494", "B4", 494},
                                           PresetRow{"index5_E5", 5, "659", "E5", 659}),
                         RowTag{});

TEST(PresetOutOfRange, WritesNothing)
{
    // The valid indexes are 0 to 5. The list takes the nearest values on both sides and the two
    // limits of a 16-bit integer, each with a fresh Rig so that one index cannot hide the effect
    // of another.
    for (const std::int16_t index : std::initializer_list<std::int16_t>{-1, 6, 7, 32767, -32768}) {
        Rig rig;
        rig.handlers.SelectStringPreset(index);
        EXPECT_EQ(utf8(rig.panel.freqText()), "440") << index;
        EXPECT_TRUE(rig.tone.requests.empty()) << index;
    }
}

TEST(PresetWhileGuardOff, OnlyWritesTheText)
{
    Rig rig;
    // The handler itself writes only the frequency text; note, caption and tone come from the
    // conversion which that change sets off. With the guard off, the box therefore holds 392
    // beside the old A4.
    rig.converter.setAutoConvert(false);
    rig.handlers.SelectStringPreset(3);
    EXPECT_EQ(utf8(rig.panel.freqText()), "392");
    EXPECT_EQ(utf8(rig.panel.noteText()), "A4");
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "Note A0 à G9");
    EXPECT_TRUE(rig.tone.requests.empty());
}

// One state of the loop and the frequency text, with the requests a single tick must make. Of the
// loop values in the table only 1 counts as on; 2 and -1 end the loop just as 0 does.
struct TickRow
{
    const char* tag;
    std::int16_t loop;
    Text freq;
    std::vector<ToneRequest> tones;
};

class LoopTick : public ::testing::TestWithParam<TickRow>
{
};

TEST_P(LoopTick, PlaysOneSecondOfTheFrequencyTextOnlyWhileTheLoopIsOnAndEndsTheLoopOtherwise)
{
    const auto& row = GetParam();
    Rig rig;
    // load fills the boxes without setting off a conversion; otherwise a readable text would also
    // sound for 200 ms and add a request to the list.
    rig.panel.load(U"A4", row.freq, 0);
    rig.panel.setLoop(row.loop);

    rig.handlers.Timer1_Timer();

    EXPECT_EQ(rig.tone.requests, row.tones);
    EXPECT_EQ(rig.pump.pumps, 1);
    // An empty text, letters or 3000000000, which no 32-bit signed hertz value can hold, end the
    // loop without a message.
    EXPECT_TRUE(rig.messages.shown.empty());
    EXPECT_EQ(utf8(rig.panel.freqText()), utf8(row.freq));
    EXPECT_EQ(utf8(rig.panel.noteText()), "A4");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopTick,
    ::testing::Values(TickRow{"on", 1, U"440", {loopPiece(440)}},
                      TickRow{"on_rounds_like_the_button", 1, U"219.5", {loopPiece(220)}},
                      TickRow{"off", 0, U"440", {kEndLoop}},
                      TickRow{"two_is_not_on", 2, U"440", {kEndLoop}},
                      TickRow{"minus_one_is_not_on", -1, U"440", {kEndLoop}},
                      TickRow{"empty_text_silent", 1, U"", {kEndLoop}},
                      TickRow{"letters_silent", 1, U"44a", {kEndLoop}},
                      TickRow{"too_large_silent", 1, U"3000000000", {kEndLoop}}),
    RowTag{});

TEST(LoopTickSequence, FollowsTheTextOfEachMomentAndResumesOnceItConverts)
{
    Rig rig;
    rig.panel.setLoop(1);
    rig.handlers.LoopTick();
    rig.panel.load(U"A4", U"", 0);
    rig.handlers.LoopTick();
    rig.panel.load(U"A4", U"880", 0);
    rig.handlers.LoopTick();
    rig.panel.setLoop(0);
    rig.handlers.LoopTick();
    // The silent tick ends the loop; the one after starts it again.
    EXPECT_EQ(rig.tone.requests,
              (std::vector<ToneRequest>{loopPiece(440), kEndLoop, loopPiece(880), kEndLoop}));
}

TEST(LoopTickSequence, PendingEventsRunBeforeTheLoopStateIsRead)
{
    Rig rig;
    // Both events wait when the tick starts with the loop off and 440 in the box. If the tick read
    // either before running them, it would end the loop or sound 440 instead of 220.
    rig.pump.waiting.push_back([&] { rig.panel.typeFreq(U"220"); });
    rig.pump.waiting.push_back([&] { rig.panel.setLoop(1); });

    rig.handlers.LoopTick();

    // The typed frequency converts and sounds first, then the piece follows.
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{220, 200}, loopPiece(220)}));
    EXPECT_EQ(utf8(rig.panel.noteText()), "A3");

    rig.pump.waiting.push_back([&] { rig.panel.setLoop(0); });
    rig.handlers.LoopTick();
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{220, 200}, loopPiece(220), kEndLoop}));
}

TEST(LoopTickSequence, WindowClosedDuringPendingEventsEndsTheTick)
{
    Rig rig;
    rig.panel.setLoop(1);
    // The loop value stays 1, so the closed window alone must prevent the piece. The check has to
    // come after the pending events, because one of them does the closing.
    rig.pump.waiting.push_back([&] { rig.pump.windowOpen = false; });
    rig.handlers.LoopTick();
    // No piece, and what the last one carries on with fades out.
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{kEndLoop}));
}

TEST(LoopTickSequence, ToneFailureIsASilentTick)
{
    Rig rig;
    rig.panel.setLoop(1);
    // The exception comes from inside the playing tone, after the request is recorded. Two ticks
    // therefore leave two pieces and no kEndLoop: the failure is swallowed and the next tick tries
    // again.
    rig.tone.whilePlaying = [] { throw std::runtime_error("device gone"); };
    EXPECT_NO_THROW(rig.handlers.LoopTick());
    EXPECT_NO_THROW(rig.handlers.LoopTick());
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{loopPiece(440), loopPiece(440)}));
}

// Timer1 ticks only while the loop toggle is pushed in, and until the tick
// that finds it released has ended. Each row plays what the user does and the
// ticks that the timer then gives; the rule is that no tick is lost or added
// to the loop as it sounded with a timer ticking all the time.
struct TimerRow
{
    const char* tag;
    std::function<void(Rig&)> play;
    std::vector<ToneRequest> tones;
    bool ticking;
    // Stop calls, counted even when the timer is already asleep, as the nested release shows with
    // 2.
    int stops;
};

class LoopTimerRule : public ::testing::TestWithParam<TimerRow>
{
};

TEST_P(LoopTimerRule, TicksOnlyWhileTheToggleIsIn)
{
    const auto& row = GetParam();
    Rig rig;
    ASSERT_FALSE(rig.timer.active) << "asleep after Load";

    row.play(rig);

    EXPECT_EQ(rig.tone.requests, row.tones);
    EXPECT_EQ(rig.timer.active, row.ticking);
    EXPECT_EQ(rig.timer.stops, row.stops);
}

// What a piece leaves waiting for the next tick's pending events.
void duringTheNextPiece(Rig& rig, std::vector<std::function<void()>> events)
{
    // The events are queued only once the tone plays, after this tick has run its pending events,
    // so they wait for the following tick. The closure keeps a reference to rig and must not
    // outlive it.
    rig.tone.whilePlaying = [&rig, events = std::move(events)]() mutable {
        for (auto& event : events) {
            rig.pump.waiting.push_back(std::move(event));
        }
        // A later piece calls the same closure again. Without the clear it would queue the
        // moved-from functions, whose state is unspecified and which throw std::bad_function_call
        // if empty.
        events.clear();
    };
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoopTimerRule,
    ::testing::Values(
        TimerRow{"asleep_until_pushed_in", [](Rig&) {}, {}, false, 0},
        TimerRow{"pushed_in_wakes_it", [](Rig& r) { r.panel.setLoop(1); }, {}, true, 0},
        TimerRow{"any_other_value_is_off", [](Rig& r) { r.panel.setLoop(2); }, {}, false, 0},
        TimerRow{"first_tick_sounds",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.handlers.Timer1_Timer();
                 },
                 {loopPiece(440)},
                 true,
                 0},
        TimerRow{"released_the_next_tick_stops_it",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.handlers.Timer1_Timer();
                     // Releasing the toggle leaves the timer awake, because the tick that finds it
                     // released is also what sends kEndLoop.
                     r.panel.setLoop(0);
                     EXPECT_TRUE(r.timer.active) << "until the tick";
                     r.handlers.Timer1_Timer();
                 },
                 {loopPiece(440), kEndLoop},
                 false,
                 1},
        TimerRow{"in_and_out_within_one_tick",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.panel.setLoop(0);
                     r.handlers.Timer1_Timer();
                 },
                 {kEndLoop},
                 false,
                 1},
        TimerRow{"released_during_a_piece_lets_it_end",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     duringTheNextPiece(r, {[&r] { r.panel.setLoop(0); }});
                     r.handlers.Timer1_Timer();
                     EXPECT_TRUE(r.timer.active) << "the release still waits";
                     r.handlers.Timer1_Timer();
                 },
                 {loopPiece(440), kEndLoop},
                 false,
                 1},
        TimerRow{
            "out_and_in_again_during_a_piece",
            [](Rig& r) {
                r.panel.setLoop(1);
                // Both changes run in the second tick before the loop value is read. It finds 1
                // again, so there is no kEndLoop between the two pieces and no stop.
                duringTheNextPiece(r, {[&r] { r.panel.setLoop(0); }, [&r] { r.panel.setLoop(1); }});
                r.handlers.Timer1_Timer();
                r.handlers.Timer1_Timer();
            },
            {loopPiece(440), loopPiece(440)},
            true,
            0},
        TimerRow{"pushed_in_while_its_release_waits",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.pump.waiting.push_back([&r] { r.panel.setLoop(0); });
                     r.pump.waiting.push_back([&r] { r.panel.setLoop(1); });
                     r.handlers.Timer1_Timer();
                 },
                 {loopPiece(440)},
                 true,
                 0},
        TimerRow{"tick_inside_the_pending_events_of_another",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.pump.waiting.push_back([&r] { r.panel.setLoop(0); });
                     // The nested tick reads the loop as 0, giving the first kEndLoop and the one
                     // stop. The press is queued after it and still runs among the outer tick's
                     // pending events, so the outer tick reads 1 and plays 440.
                     r.pump.waiting.push_back([&r] {
                         // Finds the toggle out and stops the timer...
                         r.handlers.Timer1_Timer();
                         // ...which the next press wakes again.
                         r.pump.waiting.push_back([&r] { r.panel.setLoop(1); });
                     });
                     r.handlers.Timer1_Timer();
                 },
                 {kEndLoop, loopPiece(440)},
                 true,
                 1},
        TimerRow{"released_inside_a_nested_tick",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.pump.waiting.push_back([&r] {
                         // Inner and outer tick both read the loop after this release, so each
                         // sends kEndLoop and stops the timer: two requests, two stops.
                         r.pump.waiting.push_back([&r] { r.panel.setLoop(0); });
                         r.handlers.Timer1_Timer();
                     });
                     r.handlers.Timer1_Timer();
                 },
                 {kEndLoop, kEndLoop},
                 false,
                 2},
        TimerRow{"a_text_that_does_not_convert_keeps_it_ticking",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     // An unreadable text ends the sound but not the ticking; if it stopped the
                     // timer, the 880 loaded later would stay silent with the toggle still in.
                     r.panel.load(U"A4", U"", 0);
                     r.handlers.Timer1_Timer();
                     r.panel.load(U"A4", U"880", 0);
                     r.handlers.Timer1_Timer();
                 },
                 {kEndLoop, loopPiece(880)},
                 true,
                 0},
        TimerRow{"a_failed_piece_keeps_it_ticking",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.tone.whilePlaying = [] { throw std::runtime_error("device gone"); };
                     r.handlers.Timer1_Timer();
                 },
                 {loopPiece(440)},
                 true,
                 0},
        TimerRow{"closed_in_the_pending_events_leaves_it_alone",
                 [](Rig& r) {
                     r.panel.setLoop(1);
                     r.pump.waiting.push_back([&r] { r.panel.setLoop(0); });
                     // With the window closed, the tick ends before it decides about the timer.
                     // The toggle is out, yet stops stays 0 and the timer stays active.
                     r.pump.waiting.push_back([&r] { r.pump.windowOpen = false; });
                     r.handlers.Timer1_Timer();
                 },
                 {kEndLoop},
                 true,
                 0}),
    RowTag{});

// Typing a note after deleting its octave digit, then pressing the "A" preset.
TEST(WorkedSequence, NoteTypedThenPreset)
{
    Rig rig;
    // Without an octave digit the note converts to nothing, so no tone is asked for until "A5"
    // arrives.
    rig.panel.typeNote(U"A");
    EXPECT_TRUE(rig.tone.requests.empty());
    rig.panel.typeNote(U"A5");
    EXPECT_EQ(utf8(rig.panel.freqText()), "880");
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : la 5");
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "Note A0 à G9");

    rig.handlers.optNote_Click(1);

    EXPECT_EQ(utf8(rig.panel.freqText()), "220");
    EXPECT_EQ(utf8(rig.panel.noteText()), "A3");
    EXPECT_EQ(rig.panel.flatState(), 0);
    EXPECT_EQ(utf8(rig.panel.noteCaption()), "(220 Hz)");
    // The two directions caption different sides: typing the note set this caption, and the
    // preset, which converts from the frequency, leaves it in place.
    EXPECT_EQ(utf8(rig.panel.freqCaption()), "Note : la 5");
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{880, 200}, {220, 200}}));
    EXPECT_TRUE(rig.converter.autoConvert());
}

TEST(Buttons, EachRunsItsProcedureAndLeavesLiveConversionOn)
{
    Rig rig;
    rig.panel.load(U"E3", U"880", 0);
    rig.handlers.cmdNoteToFreq_Click();
    EXPECT_EQ(utf8(rig.panel.freqText()), "165");
    // Loaded again because the first button has overwritten 880 with 165.
    rig.panel.load(U"E3", U"880", 0);
    rig.handlers.cmdFreqToNote_Click();
    EXPECT_EQ(utf8(rig.panel.noteText()), "A5");
    // Sounds the frequency text as it stands, which makes the second request for 880.
    rig.handlers.cmdBeep_Click();
    EXPECT_EQ(rig.tone.requests, (std::vector<ToneRequest>{{165, 200}, {880, 200}, {880, 200}}));
    EXPECT_TRUE(rig.converter.autoConvert());
}

} // namespace
} // namespace diapason::testing
