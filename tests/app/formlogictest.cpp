// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's logic that both windows share, on the in-memory panel: which
// handler a control's event reaches, the texts the window opens with, the
// rules of Timer1 and what a close does.

#include "formlogic.h"

#include "fakes.h"
#include "settlingannouncer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace diapason::testing {
namespace {

Text fromAscii(const char* text) { return Text(text, text + std::char_traits<char>::length(text)); }

// The logic wired to the in-memory panel as a window wires it: each of the
// panel's notifications forwarded as the control's event.
struct Form
{
    InMemoryPanel panel;
    RecordingTone tone;
    CLocaleNumbers numbers;
    RecordingMessages messages;
    RecordingTimer timer;
    // Declared after the five objects it is given: members are built in the order of declaration,
    // so logic never receives one that is not yet constructed, and it is destroyed before them.
    FormLogic logic;
    // Changes the panel notified, whether typed or written by the logic. panel.load() adds none.
    int noteWrites = 0;
    int freqWrites = 0;

    // The callbacks hold this form's address, so the panel of a copied Form would go on raising
    // its events on the form it was copied from.
    explicit Form(ReferencePitch reference = ReferencePitch())
        : logic(panel, tone, numbers, messages, timer, reference)
    {
        panel.onNoteChange = [this] {
            ++noteWrites;
            logic.raise("txtNote", FormEvent::Change);
        };
        panel.onFreqChange = [this] {
            ++freqWrites;
            logic.raise("txtFreq", FormEvent::Change);
        };
        panel.onFlatClick = [this] { logic.raise("chkBemol", FormEvent::Click); };
        panel.onLoopToggle = [this] { logic.raise("chkboucle", FormEvent::Click); };
    }
};

struct RouteRow
{
    const char* tag;
    const char* note; // the boxes as the user left them, no event raised
    const char* freq;
    std::int16_t flat;
    const char* control;
    FormEvent event;
    const char* noteAfter;
    const char* freqAfter;
    // In the order requested, as the whole list is compared; empty where no handler may run.
    std::vector<ToneRequest> tones;
};

// Frequencies are those of equal temperament at A4 = 440, rounded: D4 lies seven semitones below,
// 440 × 2^(-7/12) = 293.7, so 294; A4 with the flat is 440 × 2^(-1/12) = 415.3, so 415. The rows
// that run nothing start from D4 beside 440, which do not belong together, so a conversion run by
// mistake would change a box. The cmdBeep row pairs A4 with 523 for the same reason: it must sound
// the frequency box and convert nothing.
const std::vector<RouteRow> kRouteRows = {
    {"txtNote Change converts the note",
     "D4",
     "440",
     0,
     "txtNote",
     FormEvent::Change,
     "D4",
     "294",
     {{294, 200}}},
    {"txtFreq Change converts the frequency",
     "A4",
     "220",
     0,
     "txtFreq",
     FormEvent::Change,
     "A3",
     "220",
     {{220, 200}}},
    {"cmdNoteToFreq Click",
     "G4",
     "440",
     0,
     "cmdNoteToFreq",
     FormEvent::Click,
     "G4",
     "392",
     {{392, 200}}},
    {"cmdFreqToNote Click",
     "A4",
     "330",
     0,
     "cmdFreqToNote",
     FormEvent::Click,
     "E4",
     "330",
     {{330, 200}}},
    {"chkBemol Click converts with the flat",
     "A4",
     "440",
     1,
     "chkBemol",
     FormEvent::Click,
     "A4",
     "415",
     {{415, 200}}},
    {"cmdBeep Click sounds the box",
     "A4",
     "523",
     0,
     "cmdBeep",
     FormEvent::Click,
     "A4",
     "523",
     {{523, 200}}},
    {"optNote0 Click: low E",
     "A4",
     "440",
     0,
     "optNote0",
     FormEvent::Click,
     "E3",
     "165",
     {{165, 200}}},
    {"optNote3 Click: G", "A4", "440", 0, "optNote3", FormEvent::Click, "G4", "392", {{392, 200}}},
    {"optNote5 Click: high E",
     "A4",
     "440",
     0,
     "optNote5",
     FormEvent::Click,
     "E5",
     "659",
     {{659, 200}}},
    {"a label's Click runs nothing",
     "D4",
     "440",
     0,
     "labelNote",
     FormEvent::Click,
     "D4",
     "440",
     {}},
    {"a box's Click runs nothing", "D4", "440", 0, "txtNote", FormEvent::Click, "D4", "440", {}},
    {"a button's Change runs nothing",
     "D4",
     "440",
     0,
     "cmdBeep",
     FormEvent::Change,
     "D4",
     "440",
     {}},
    {"a name not in the design runs nothing",
     "D4",
     "440",
     0,
     "optNote6",
     FormEvent::Click,
     "D4",
     "440",
     {}},
};

TEST(FormLogic, RoutesEachEventOfTheDesignToItsHandler)
{
    for (const RouteRow& row : kRouteRows) {
        SCOPED_TRACE(row.tag);
        Form form;
        form.logic.load();
        // After logic.load(), which switches the automatic conversion on. The boxes are then
        // replaced without an event, so the row's own event is the first to act on them.
        form.panel.load(fromAscii(row.note), fromAscii(row.freq), row.flat);

        form.logic.raise(row.control, row.event);

        EXPECT_EQ(utf8(form.panel.noteText()), row.noteAfter);
        EXPECT_EQ(utf8(form.panel.freqText()), row.freqAfter);
        // A converted box raises a Change of its own through the form's callbacks. One request per
        // conversion shows that this second Change does not convert and sound again.
        EXPECT_EQ(form.tone.requests, row.tones);
    }
}

TEST(FormLogic, TheLoopToggleWakesTimer1)
{
    Form form;
    form.logic.load();
    // The panel's notification carries this to the logic as chkboucle's Click, the same path a
    // user's push takes.
    form.panel.setLoop(1);
    EXPECT_TRUE(form.timer.active);
    EXPECT_EQ(form.timer.starts, 1);
}

struct OpeningRow
{
    const char* tag;
    double a4;
    const char* freq;
    // Zero when the box already holds the text, since such a write is left out.
    int freqWrites;
};

TEST(FormLogic, OpensOnTheNoteBoxsA4AtTheReferenceSilently)
{
    // 442.5 is an exact half and must go up to 443; rounding halves to even would give 442.
    const OpeningRow rows[] = {
        {"440: the design's text stays, unwritten", 440.0, "440", 0},
        {"415: baroque", 415.0, "415", 1},
        {"442.5 rounds", 442.5, "443", 1},
    };
    for (const OpeningRow& row : rows) {
        SCOPED_TRACE(row.tag);
        Form form{ReferencePitch(row.a4)};
        // Off until the form has opened, so that writing the reference into the frequency box does
        // not start a conversion.
        EXPECT_FALSE(form.logic.converter().autoConvert());

        form.logic.load();

        EXPECT_EQ(utf8(form.panel.noteText()), "A4");
        EXPECT_EQ(utf8(form.panel.freqText()), row.freq);
        EXPECT_EQ(form.freqWrites, row.freqWrites);
        // In the 415 and 442.5 rows the write has raised txtFreq's Change, so an empty list also
        // shows that this Change sounded nothing.
        EXPECT_TRUE(form.tone.requests.empty());
        EXPECT_EQ(utf8(form.panel.noteCaption()), "Note A0 à G9");
        EXPECT_TRUE(form.logic.converter().autoConvert());
    }
}

TEST(FormLogic, AWriteOfTheTextABoxHoldsIsLeftOut)
{
    Form form;
    form.logic.load();
    form.panel.load(U"A4", U"440", 0);

    // The note conversion writes the note box with its first two characters
    // and the frequency box with 440: both hold that already.
    form.logic.raise("cmdNoteToFreq", FormEvent::Click);
    // The counts run from the form's construction, so zero also covers the opening.
    EXPECT_EQ(form.noteWrites, 0);
    EXPECT_EQ(form.freqWrites, 0);
    // The tone is asked for even though neither box needed writing.
    EXPECT_EQ(form.tone.requests, (std::vector<ToneRequest>{{440, 200}}));

    // The 440 still sounds at this point, and the next click would wait behind it instead of
    // converting.
    form.tone.endTones();
    form.panel.load(U"A4x", U"440", 0);
    form.logic.raise("cmdNoteToFreq", FormEvent::Click);
    EXPECT_EQ(form.noteWrites, 1) << "cut to A4";
    EXPECT_EQ(form.freqWrites, 0);
}

// Timer1's rules, step by step: what the platform's timer is asked and
// which pieces the ticks play, the pieces ending when the step says.
struct TimerStep
{
    const char* tag;
    enum Action { LoopOn, LoopOff, Tick, EndTones } action;
    bool platformActive;
    // Counted from the start of the test, not per step.
    int platformStarts;
    std::vector<ToneRequest> tones; // since the step before
};

TEST(FormLogic, Timer1TicksBetweenPiecesAndDropsLateTicks)
{
    // The steps share one form, so each row depends on those before it and none can be moved
    // alone. The count of starts stays at 1 from the first push to the release, because a piece
    // follows the end of the one before without the platform's timer being started again. The
    // second push alone brings it to 2.
    const TimerStep steps[] = {
        {"a tick while asleep plays nothing", TimerStep::Tick, false, 0, {}},
        {"the toggle pushed in wakes it", TimerStep::LoopOn, true, 1, {}},
        {"a tick plays a piece, the platform's timer asleep through it",
         TimerStep::Tick,
         false,
         1,
         {loopPiece(440)}},
        {"a tick during the piece waits for its end", TimerStep::Tick, false, 1, {}},
        {"the piece's end brings the next piece at once",
         TimerStep::EndTones,
         false,
         1,
         {loopPiece(440)}},
        {"released during the piece: the release waits", TimerStep::LoopOff, false, 1, {}},
        {"at the piece's end the release, then the tick that ends the loop and sleeps",
         TimerStep::EndTones,
         false,
         1,
         {kEndLoop}},
        {"a tick posted before the stop is dropped", TimerStep::Tick, false, 1, {}},
        {"pushed in again: a new start", TimerStep::LoopOn, true, 2, {}},
    };
    Form form;
    form.logic.load();
    for (const TimerStep& step : steps) {
        SCOPED_TRACE(step.tag);
        // Empties the record only, so the comparison below sees what this step asked for; the
        // loop's state carries over.
        form.tone.requests.clear();
        switch (step.action) {
        case TimerStep::LoopOn:
            form.panel.setLoop(1);
            break;
        case TimerStep::LoopOff:
            form.panel.setLoop(0);
            break;
        case TimerStep::Tick:
            // Calls the logic directly, whatever the recording timer's state, which is how a tick
            // already posted when the timer stopped can still arrive.
            form.logic.timerTick();
            break;
        case TimerStep::EndTones:
            form.tone.endTones();
            break;
        }
        EXPECT_EQ(form.timer.active, step.platformActive);
        EXPECT_EQ(form.timer.starts, step.platformStarts);
        EXPECT_EQ(form.tone.requests, step.tones);
    }
}

struct CloseRow
{
    const char* tag;
    std::function<void(Form&)> before; // what sounds, and waits, when the close comes
    // The answer expected of closesNow(): true leaves the closing to the caller, false means the
    // logic runs it when the tone ends.
    bool closesAtOnce;
    std::vector<ToneRequest> tones;
};

TEST(FormLogic, ACloseComesAfterTheToneThatSoundsAheadOfWaitingInput)
{
    // In the last row typing 330 converts it and sounds {330, 200}, and the click on cmdBeep waits
    // behind that tone. Had the click run, a second {330, 200} would stand before kEndLoop. In the
    // loop row a second loopPiece(440) would show that the loop had gone on past the close.
    const CloseRow rows[] = {
        {"with nothing sounding: at once", [](Form&) {}, true, {kEndLoop}},
        {"during a loop piece: at its end, the loop faded and no piece after it",
         [](Form& f) {
             f.panel.setLoop(1);
             f.logic.timerTick();
         },
         false,
         {loopPiece(440), kEndLoop}},
        {"during a tone with a click waiting: the close first, the click never",
         [](Form& f) {
             f.panel.typeFreq(U"330");
             f.logic.raise("cmdBeep", FormEvent::Click);
         },
         false,
         {{330, 200}, kEndLoop}},
    };
    for (const CloseRow& row : rows) {
        SCOPED_TRACE(row.tag);
        Form form;
        form.logic.load();
        row.before(form);
        int closes = 0;
        // Used both as the callback handed over and as the caller's own close, so one counter
        // catches a close that is run twice.
        const auto closeNow = [&form, &closes] {
            ++closes;
            form.logic.close();
        };
        // The close is run here for a true answer only. After a false one the logic holds
        // closeNow, and calling it here as well would close in the middle of the tone.
        if (form.logic.closesNow(closeNow)) {
            closeNow();
        }
        EXPECT_EQ(closes, row.closesAtOnce ? 1 : 0);
        form.tone.endTones();
        // One close on either path: where it waited, the end of the tone has just run it; where it
        // came at once, that end must not repeat it.
        EXPECT_EQ(closes, 1);
        // Whatever still comes once the window is going.
        form.logic.timerTick();
        // With the window closed, this click and the tick before it must add no request; the list
        // is compared after them for that reason.
        form.logic.raise("cmdBeep", FormEvent::Click);
        form.tone.endTones();

        EXPECT_EQ(form.tone.requests, row.tones);
        EXPECT_FALSE(form.timer.active);
    }
}

// The window's input while a tone sounds: what it delivers now and what it
// keeps, in order, for the tone's end.
struct HoldRow
{
    const char* tag;
    bool sounding; // a tone sounds when the inputs come
    std::vector<Input> inputs;
    // One entry per input, at the same index, as takeNow() should answer.
    std::vector<bool> now; // each input delivered at once
};

TEST(FormLogic, InputThatWouldRunAHandlerWaitsForTheToneInOrder)
{
    // A Move runs no handler, so it may pass while a tone sounds, as in the second row. In the
    // third an Activation is already waiting, and letting the Move through would put it ahead of
    // input the user gave earlier.
    const HoldRow rows[] = {
        {"nothing sounds: everything at once",
         false,
         {Input::Edit, Input::Activation, Input::MenuChoice, Input::Move},
         {true, true, true, true}},
        {"a tone sounds: a move goes on, an edit waits",
         true,
         {Input::Move, Input::Edit},
         {true, false}},
        {"behind waiting input a move waits too",
         true,
         {Input::Activation, Input::Move, Input::MenuChoice},
         {false, false, false}},
    };
    for (const HoldRow& row : rows) {
        SCOPED_TRACE(row.tag);
        Form form;
        form.logic.load();
        if (row.sounding) {
            form.logic.raise("cmdBeep", FormEvent::Click);
        }
        std::vector<int> delivered;
        for (std::size_t i = 0; i < row.inputs.size(); ++i) {
            // Copied into the callback by value, since the callback may run after the loop has
            // gone on or ended.
            const int number = static_cast<int>(i);
            const bool now = form.logic.takeNow(
                row.inputs[i], [&delivered, number] { delivered.push_back(number); });
            EXPECT_EQ(now, row.now[i]) << "input " << i;
        }
        // takeNow() does not run the callback when it answers true; delivery is then the caller's.
        // The list is therefore empty here even in the row where nothing sounds.
        EXPECT_TRUE(delivered.empty());
        form.tone.endTones();
        // The expected order is built from the row's false answers: {1} for the second row, {0, 1,
        // 2} for the third.
        std::vector<int> waited;
        for (std::size_t i = 0; i < row.inputs.size(); ++i) {
            if (!row.now[i]) {
                waited.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(delivered, waited);
        // These callbacks only note a number and start no tone, so a single end empties the whole
        // queue.
        EXPECT_FALSE(form.logic.holding());
    }
}

TEST(FormLogic, AWaitingInputThatSoundsHoldsTheRestForItsOwnTone)
{
    Form form;
    form.logic.load();
    form.panel.load(U"A4", U"440", 0);
    form.logic.raise("cmdBeep", FormEvent::Click); // 440 sounds
    std::vector<std::string> delivered;
    for (const char* name : {"cmdFreqToNote", "optNote0"}) {
        // An assertion that ends the test: were the input taken at once, its callback would not be
        // waiting and the steps below would mean nothing. The name is captured by value because
        // the loop variable changes before the callback runs.
        ASSERT_FALSE(form.logic.takeNow(Input::Activation, [&form, &delivered, name] {
            delivered.emplace_back(name);
            form.logic.raise(name, FormEvent::Click);
        }));
    }
    // A screen reader's action that changed a control: its event waits too.
    form.logic.raise("cmdBeep", FormEvent::Click);
    EXPECT_EQ(form.tone.sounding(), (std::vector<ToneRequest>{{440, 200}}));

    // Lets go of one input, not all: cmdFreqToNote sounds a tone of its own, and optNote0 must
    // wait for that one in turn.
    form.tone.endTones();
    EXPECT_EQ(delivered, (std::vector<std::string>{"cmdFreqToNote"}));
    form.tone.endTones();
    EXPECT_EQ(delivered, (std::vector<std::string>{"cmdFreqToNote", "optNote0"}));
    form.tone.endTones();
    // sounding() still lists tones that have ended. The first 440 is the opening click, the second
    // cmdFreqToNote on the unchanged box. optNote0 then writes 165 and sounds it, and the click
    // raised last plays the box as it is by then, 165 again rather than the 440 it held when the
    // click was made.
    EXPECT_EQ(form.tone.sounding(),
              (std::vector<ToneRequest>{{440, 200}, {440, 200}, {165, 200}, {165, 200}}));
    form.tone.endTones();
    EXPECT_FALSE(form.logic.holding());
}

TEST(FormLogic, ScreenReadersAreGivenANameWhereNoCaptionSaysIt)
{
    // An empty name means that none is given, the control's own caption being enough.
    const struct
    {
        const char* control;
        const char* name;
    } rows[] = {
        {"txtNote", "Note A0 à G9"},
        {"cmdNoteToFreq", "Convertir la note en fréquence"},
        {"labelNote", ""},
        {"labelFreq", ""},
        {"Label2", ""},
        {"chkBemol", ""},
        {"txtFreq", "Fréquence"},
        {"cmdFreqToNote", "convertir la fréquence en note"},
        {"cmdBeep", "écouter la note obtenue (HP système de l'ordinateur)"},
        {"chkboucle", "lecture en boucle"},
        {"optNote0", ""},
        {"optNote1", ""},
        {"optNote2", ""},
        {"optNote3", ""},
        {"optNote4", ""},
        {"optNote5", ""},
    };
    for (const auto& row : rows) {
        const design::Control* control = design::findControl(row.control);
        // Ends the test on a control the design does not have, since the pointer is dereferenced
        // next.
        ASSERT_NE(control, nullptr) << row.control;
        EXPECT_EQ(givenAccessibleName(*control), row.name) << row.control;
    }
}

TEST(FormLogic, OnlyTheLabelsLieBeneathTheOtherControls)
{
    std::vector<std::string> beneath;
    for (const design::Control& control : design::kControls) {
        if (liesBeneath(control)) {
            beneath.emplace_back(control.name);
        }
    }
    // The comparison includes the order, which is that of design::kControls, so reordering the
    // labels there changes this list too.
    EXPECT_EQ(beneath, (std::vector<std::string>{"labelNote", "labelFreq", "Label2"}));
}

} // namespace
} // namespace diapason::testing

namespace diapason::testing {
namespace {

// Notes each text the moment it is announced, with no settling in between, as UTF-8 so that it
// compares with the literals in the rows.
class RecordingAnnouncer final : public Announcer
{
public:
    std::vector<std::string> told;
    void announce(const Text& text) override { told.push_back(utf8(text)); }
};

struct AnnounceRow
{
    const char* tag;
    const char* note; // the boxes before the event, no event raised
    const char* freq;
    std::int16_t flat;
    std::function<void(Form&)> event;
    // Empty when the event must tell nothing; a result told twice would fail as well.
    std::vector<std::string> told;
};

void raiseOn(Form& form, const char* control) { form.logic.raise(control, FormEvent::Click); }

TEST(FormLogic, EachResultIsToldOnceWhereTheUserIs)
{
    // The frequencies that fall between notes go to the nearest one. 261 Hz is 9.04 semitones
    // below A4, which rounds to 9 and gives C4, though C4 itself is 261.6; rounding down would
    // name the B below and the wrong octave. 4 Hz is 81.4 semitones below, rounded to 81, which is
    // the C of octave -2. F4 with the flat sounds as E4, 330 Hz, but is still told as fa 4 bémol,
    // after the box and its flat.
    const AnnounceRow rows[] = {
        {"a note typed: its frequency",
         "C",
         "440",
         0,
         [](Form& f) { f.panel.typeNote(U"C4"); },
         {"do 4, 262 Hz"}},
        {"half a note: nothing", "A4", "440", 0, [](Form& f) { f.panel.typeNote(U"C"); }, {}},
        {"no note: nothing", "A4", "440", 0, [](Form& f) { f.panel.typeNote(U"H4"); }, {}},
        {"a frequency typed: its note",
         "A4",
         "44",
         0,
         [](Form& f) { f.panel.typeFreq(U"440"); },
         {"la 4, 440 Hz"}},
        {"a flat note says its flat",
         "A4",
         "46",
         0,
         [](Form& f) { f.panel.typeFreq(U"466"); },
         {"si 4 bémol, 466 Hz"}},
        {"a flat note typed says its flat",
         "E",
         "440",
         1,
         [](Form& f) { f.panel.typeNote(U"E4"); },
         {"mi 4 bémol, 311 Hz"}},
        {"a flat that names a natural note says the flat the caption says",
         "F",
         "440",
         1,
         [](Form& f) { f.panel.typeNote(U"F4"); },
         {"fa 4 bémol, 330 Hz"}},
        {"just under a C: the C of the next octave",
         "A4",
         "26",
         0,
         [](Form& f) { f.panel.typeFreq(U"261"); },
         {"do 4, 261 Hz"}},
        {"below the lowest octave",
         "A4",
         "",
         0,
         [](Form& f) { f.panel.typeFreq(U"4"); },
         {"do -2, 4 Hz"}},
        {"a natural note after a flat one",
         "B4",
         "466",
         1,
         [](Form& f) { f.panel.typeFreq(U"440"); },
         {"la 4, 440 Hz"}},
        {"a refusal is the message box's",
         "A4",
         "44",
         0,
         [](Form& f) { f.panel.typeFreq(U"44x"); },
         {}},
        {"zero converts nothing", "A4", "", 0, [](Form& f) { f.panel.typeFreq(U"0"); }, {}},
        {"an emptied box converts nothing",
         "A4",
         "4",
         0,
         [](Form& f) { f.panel.typeFreq(U""); },
         {}},
        {"more than five digits: nothing",
         "A4",
         "44000",
         0,
         [](Form& f) { f.panel.typeFreq(U"440000"); },
         {}},
        {"the flat box: the new frequency",
         "A4",
         "440",
         0,
         [](Form& f) { f.panel.clickFlat(); },
         {"la 4 bémol, 415 Hz"}},
        {"the flat box without a note: nothing",
         "A",
         "440",
         0,
         [](Form& f) { f.panel.clickFlat(); },
         {}},
        {"the note button, the value unchanged",
         "A4",
         "440",
         0,
         [](Form& f) { raiseOn(f, "cmdNoteToFreq"); },
         {"la 4, 440 Hz"}},
        {"the frequency button",
         "A4",
         "220",
         0,
         [](Form& f) { raiseOn(f, "cmdFreqToNote"); },
         {"la 3, 220 Hz"}},
        {"a string: its note and its frequency",
         "A4",
         "440",
         0,
         [](Form& f) { raiseOn(f, "optNote0"); },
         {"mi 3, 165 Hz"}},
        {"the string already there",
         "E3",
         "165",
         0,
         [](Form& f) { raiseOn(f, "optNote0"); },
         {"mi 3, 165 Hz"}},
        {"the string already there, the note box since cut: the string's note",
         "E",
         "165",
         0,
         [](Form& f) { raiseOn(f, "optNote0"); },
         {"mi 3, 165 Hz"}},
        {"the top string",
         "A4",
         "440",
         0,
         [](Form& f) { raiseOn(f, "optNote5"); },
         {"mi 5, 659 Hz"}},
        {"the loudspeaker: what it plays",
         "B4",
         "466",
         1,
         [](Form& f) { raiseOn(f, "cmdBeep"); },
         {"si 4 bémol, 466 Hz"}},
        {"the loudspeaker, the note box not the frequency's: the frequency's note",
         "C",
         "440",
         0,
         [](Form& f) { raiseOn(f, "cmdBeep"); },
         {"la 4, 440 Hz"}},
        {"the loudspeaker with no frequency plays and tells nothing",
         "A4",
         "",
         0,
         [](Form& f) { raiseOn(f, "cmdBeep"); },
         {}},
        {"the loop toggle tells nothing", "A4", "440", 0, [](Form& f) { f.panel.setLoop(1); }, {}},
        {"a loop piece tells nothing",
         "A4",
         "440",
         0,
         [](Form& f) {
             // The push wakes the loop and the tick plays a piece of the same 440 that cmdBeep
             // would tell.
             f.panel.setLoop(1);
             f.logic.timerTick();
         },
         {}},
        {"a closed window tells nothing",
         "C",
         "440",
         0,
         [](Form& f) {
             // The same boxes and the same typing as in the first row, which tells do 4, 262 Hz;
             // the close before it makes the difference.
             f.logic.close();
             f.panel.typeNote(U"C4");
         },
         {}},
    };
    for (const AnnounceRow& row : rows) {
        SCOPED_TRACE(row.tag);
        Form form;
        RecordingAnnouncer announcer;
        // Connected before load(), so a result told by the opening itself would appear in the list
        // and fail the row.
        form.logic.announceTo(announcer);
        form.logic.load();
        form.panel.load(fromAscii(row.note), fromAscii(row.freq), row.flat);

        row.event(form);

        EXPECT_EQ(announcer.told, row.told);
    }
}

TEST(FormLogic, AnEventWaitingForALoopPieceIsToldAsItRuns)
{
    // The user types on while a piece sounds: the key waits for its end
    // and is told as it runs.
    Form form;
    RecordingAnnouncer announcer;
    form.logic.announceTo(announcer);
    form.logic.load();
    form.panel.load(U"A", U"440", 0);
    form.panel.setLoop(1);
    form.logic.timerTick();
    form.panel.typeNote(U"D4");
    // The Change came while the piece was sounding, so its conversion has not run and there is no
    // result to tell yet.
    EXPECT_TRUE(announcer.told.empty());
    form.tone.endTones();
    EXPECT_EQ(announcer.told, (std::vector<std::string>{"ré 4, 294 Hz"}));
}

struct ResultTextRow
{
    const char* tag;
    const char* noteBox;
    bool flat;
    std::int32_t hz;
    double reference;
    const char* said;
};

TEST(FormLogic, AResultNamesItsNoteAndItsFrequency)
{
    // The box gives the name when its note, with the flat and the reference, has exactly this
    // frequency; otherwise the nearest note does. A4 at reference 415 is 415 Hz, so the box is
    // kept; at 440 it would be 440, and 415 lies one semitone lower, la 4 bémol. The largest int32
    // is 266.6 semitones above A4, rounded to 267, which is the C of octave 27. Zero and negative
    // values have no logarithm, hence no note, and are told as a frequency alone.
    const ResultTextRow rows[] = {
        {"the box's note", "A4", false, 440, 440.0, "la 4, 440 Hz"},
        {"the box's note with its flat", "E4", true, 311, 440.0, "mi 4 bémol, 311 Hz"},
        {"a box at another reference", "A4", false, 415, 415.0, "la 4, 415 Hz"},
        {"the same box at the standard one: the nearest", "A4", false, 415, 440.0,
         "la 4 bémol, 415 Hz"},
        {"the flat box checked for a natural note: the nearest", "A4", true, 440, 440.0,
         "la 4, 440 Hz"},
        {"a box that names no note", "H4", false, 262, 440.0, "do 4, 262 Hz"},
        {"an empty box", "", false, 82, 440.0, "mi 2, 82 Hz"},
        {"just under a C", "C4", false, 261, 440.0, "do 4, 261 Hz"},
        {"the top of the int32 range", "", false, 2147483647, 440.0, "do 27, 2147483647 Hz"},
        {"zero has no note", "A4", false, 0, 440.0, "0 Hz"},
        {"below zero neither", "", false, -440, 440.0, "-440 Hz"},
    };
    for (const ResultTextRow& row : rows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(utf8(resultText(fromAscii(row.noteBox), row.flat, row.hz,
                                  ReferencePitch(row.reference))),
                  row.said);
    }
}

// The settle's timer: running or not; the test lets it pass.
class ManualSettle final : public SettleTimer
{
public:
    // A restart while it is already true changes nothing, so a burst of keys leaves a single wait
    // to pass.
    bool running = false;
    void restart() override { running = true; }
    void stop() override { running = false; }
};

struct SettleRow
{
    const char* tag;
    // Each step an event; "settle" lets the wait pass when it runs.
    std::vector<std::function<void(Form&)>> steps;
    std::vector<std::string> told;
};

TEST(FormLogic, OnlyAResultLeftToSettleIsTold)
{
    // The step keeps the pointer, not a copy of the text, which holds because the rows pass string
    // literals.
    const auto typeFreq = [](const char32_t* text) {
        return [text](Form& f) { f.panel.typeFreq(text); };
    };
    const std::function<void(Form&)> settle; // empty: the wait passes
    // The keys are typed as the user would build the number, and each intermediate value is a
    // result too: 4 Hz is do -2, and 44 Hz, 39.9 semitones below A4, is fa 1. In the burst these
    // are replaced before the wait passes, so la 4 alone is told. The rows expecting nothing end
    // with a step that leaves no result, or have no settle at all.
    const SettleRow rows[] = {
        {"a burst of keys: its last result, once",
         {typeFreq(U"4"), typeFreq(U"44"), typeFreq(U"440"), settle},
         {"la 4, 440 Hz"}},
        {"keys each left to settle: each result",
         {typeFreq(U"4"), settle, typeFreq(U"44"), settle},
         {"do -2, 4 Hz", "fa 1, 44 Hz"}},
        {"nothing told before the wait has passed", {typeFreq(U"440")}, {}},
        {"a refusal after a result withdraws it", {typeFreq(U"44"), typeFreq(U"44x"), settle}, {}},
        {"a key that converts nothing withdraws it", {typeFreq(U"44"), typeFreq(U""), settle}, {}},
        {"the loop toggle pushed at once withdraws it",
         {typeFreq(U"44"), [](Form& f) { f.panel.setLoop(1); }, settle},
         {}},
        {"a string after a key: the string's",
         {typeFreq(U"44"), [](Form& f) { raiseOn(f, "optNote1"); }, settle},
         {"la 3, 220 Hz"}},
        {"the window closed: nothing",
         {typeFreq(U"440"), [](Form& f) { f.logic.close(); }, settle},
         {}},
        {"a result told is not told again", {typeFreq(U"440"), settle, settle}, {"la 4, 440 Hz"}},
    };
    for (const SettleRow& row : rows) {
        SCOPED_TRACE(row.tag);
        Form form;
        RecordingAnnouncer announcer;
        ManualSettle timer;
        // Stands between the logic and the recorder: a result goes to settling first and reaches
        // announcer when settled() is called. Declared last of the three, it is destroyed before
        // the two objects it was given.
        SettlingAnnouncer settling(announcer, timer);
        form.logic.announceTo(settling);
        form.logic.load();
        form.panel.load(U"A4", U"", 0);
        for (const auto& step : row.steps) {
            // Each after the tone of the one before.
            form.tone.endTones();
            // An empty function converts to false, which is how the settle step is told from an
            // event.
            if (step) {
                step(form);
            } else if (timer.running) {
                // Lowered before settled(), as for a timer that fires once. A second settle in a
                // row then finds nothing running and is passed over, as it is when a step in
                // between has stopped the wait.
                timer.running = false;
                settling.settled();
            }
        }
        EXPECT_EQ(announcer.told, row.told);
    }
}

} // namespace
} // namespace diapason::testing
