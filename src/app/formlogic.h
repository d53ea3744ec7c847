// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's logic, the same for both windows: what MainForm is made of
// behind its controls (the converter, the handlers, the rules of Timer1),
// which handler each control's event runs, what the controls open with, what
// a close does, and what waits while a tone sounds. A window builds its
// controls from the design table (windowdesign.h), draws them and hands
// every input and event here by the design's names; it decides nothing of
// what follows. The window's thread never waits for sound: the tone output
// reports each tone's end through the event loop (docs/window.md).

#include "converter.h"
#include "handlers.h"
#include "services.h"
#include "windowdesign.h"

#include <deque>
#include <functional>
#include <string_view>

namespace diapason {

// The design's events of a control: a box's Change, a button's Click (for
// the check box and the loop toggle, any change of their state, the
// program's included).
enum class FormEvent { Change, Click };

// The user's input as a window sees it before it is delivered, by what it
// would do.
enum class Input {
    // A key, a paste or a click that edits a box.
    Edit,
    // A click, a key or a screen reader's action that activates a control: a
    // button, the check box, the loop toggle, a string (an arrow among the
    // strings included).
    Activation,
    // A choice in the context menu.
    MenuChoice,
    // Tab, Shift+Tab, a caret's move or a click that only places it: these
    // run no handler.
    Move,
};

class FormLogic
{
public:
    // The tone output reports to this logic from construction on.
    FormLogic(Panel& panel, ReportingToneOutput& tone, const NumberConversion& numbers,
              MessageDialog& messages, LoopTimer& timer,
              ReferencePitch reference = ReferencePitch());
    ~FormLogic();
    FormLogic(const FormLogic&) = delete;
    FormLogic& operator=(const FormLogic&) = delete;

    // Once the controls stand with their design texts: the texts that depend
    // on the reference go in (the frequency box opens on the note box's A4
    // at that reference), silently, then Load.
    void load();

    // While a tone sounds no handler runs. Whether the input may be
    // delivered now: input that would run a handler waits while a tone
    // sounds, and any input waits behind input that already waits. When it
    // may not, `later` is kept and delivers it, in the order it came, once
    // the tones before it have ended; it is then let through.
    bool takeNow(Input input, std::function<void()> later);

    // A close, the user's or a signal's: now when no tone sounds, else
    // `later` once the tone that sounds has ended, ahead of waiting input.
    bool closesNow(std::function<void()> later);

    // A control's event, by the design's name of the control. An event that
    // no handler takes (a label's, a box's Click) changes nothing, and
    // neither does any once the window is closing. One that comes while a
    // tone sounds, from outside the handlers (a screen reader's action that
    // changed a control), waits as input does.
    void raise(std::string_view control, FormEvent event);

    // Where each event's result is told (nothing is told without one): the
    // note and the frequency heard, in one text (resultText), after a
    // conversion, a string preset and the loudspeaker. A refusal says itself
    // in the message box, and an event that sounds nothing tells nothing.
    // Each event of the user's withdraws a result the announcer still holds.
    void announceTo(Announcer& announcer) { m_announcer = &announcer; }

    // One of Timer1's ticks, as the toolkit delivers it. While a tone sounds
    // the toolkit's timer sleeps, and the tick it would have given comes
    // with the tone's report, after the input that waited.
    void timerTick();

    // The window is closing: the loop ends as a release of the toggle ends
    // it, faded, never cut by the window's end; no piece starts after it and
    // Timer1 sleeps.
    void close();

    // Whether a tone sounds, or input waits for one.
    bool holding() const { return m_sounding > 0 || !m_waiting.empty(); }

    // For the windows' tests, which check the guard after Load.
    const Converter& converter() const { return m_converter; }

private:
    // Which conversion an event carried through to its end: each writes its
    // caption only once it has read a valid value.
    enum class Converted { Nothing, NoteToFrequency, FrequencyToNote };

    // The panel as the conversions see it: a write of the text a box already
    // holds is left out, so that the caret and the selection stay where the
    // user left them (the note conversion rewrites the note box at every
    // key) and no Change is raised. It also notes which conversion ended.
    class SkippingPanel final : public Panel
    {
    public:
        explicit SkippingPanel(Panel& panel) : m_panel(panel) {}
        Text noteText() const override { return m_panel.noteText(); }
        void setNoteText(const Text& text) override;
        Text freqText() const override { return m_panel.freqText(); }
        void setFreqText(const Text& text) override;
        std::int16_t flatState() const override { return m_panel.flatState(); }
        void setFlatState(std::int16_t value) override { m_panel.setFlatState(value); }
        std::int16_t loopState() const override { return m_panel.loopState(); }
        Text freqCaption() const override { return m_panel.freqCaption(); }
        void setFreqCaption(const Text& text) override;
        void setNoteCaption(const Text& text) override;

        void forget()
        {
            m_converted = Converted::Nothing;
            m_captioned = false;
        }
        Converted converted() const { return m_converted; }

    private:
        Panel& m_panel;
        Converted m_converted = Converted::Nothing;
        // The frequency caption written: the frequency follows it.
        bool m_captioned = false;
    };

    void announceResult(std::string_view control, Converted converted);

    // Timer1 with the rules of services.h's LoopTimer kept here. While a
    // tone sounds the toolkit's timer is paused: its ticks would only wait.
    class RuledTimer final : public LoopTimer
    {
    public:
        explicit RuledTimer(LoopTimer& timer) : m_timer(timer) {}
        void start() override;
        void stop() override;
        void pause();
        void resume();
        bool running() const { return m_running; }

    private:
        LoopTimer& m_timer;
        bool m_running = false;
        bool m_paused = false;
    };

    // The output as the handlers see it: each tone and piece counted until
    // its report.
    class CountedTone final : public ToneOutput
    {
    public:
        CountedTone(FormLogic& logic, ToneOutput& tone) : m_logic(logic), m_tone(tone) {}
        void play(std::int32_t frequencyHz, std::int32_t durationMs) override;
        void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) override;
        void endLoop() override { m_tone.endLoop(); }
        void setTimbre(Timbre timbre) override { m_tone.setTimbre(timbre); }

    private:
        FormLogic& m_logic;
        ToneOutput& m_tone;
    };

    // The tick's pending-events step: what waited has been taken before a
    // tick runs, so it only says whether the window is still open.
    class OpenWindow final : public EventPump
    {
    public:
        explicit OpenWindow(const bool& closed) : m_closed(closed) {}
        bool processPendingEvents() override { return !m_closed; }

    private:
        const bool& m_closed;
    };

    void userActs();
    void toneStarts();
    void toneEnded();
    // Takes what waited, in order, while no tone sounds: a close first, then
    // the input, then the tick that fell due. Not from inside a handler.
    void takeWaiting();
    // A handler, a delivered input or a tick is under way further up.
    bool insideHandler() const;
    void runDueTick();
    void tick();

    ReportingToneOutput& m_reporting;
    CountedTone m_tone;
    Announcer* m_announcer = nullptr;
    int m_raising = 0;
    bool m_closed = false;
    // Tones and pieces asked for and not yet reported.
    int m_sounding = 0;
    struct Waiting
    {
        Input input;
        std::function<void()> deliver;
    };
    std::deque<Waiting> m_waiting;
    std::function<void()> m_closeWaiting;
    bool m_tickDue = false;
    // Delivering what waited: the input delivered goes through.
    bool m_taking = false;
    bool m_ticking = false;
    SkippingPanel m_panel;
    RuledTimer m_timer;
    OpenWindow m_pump;
    Converter m_converter;
    Handlers m_handlers;
};

// A result as a screen reader tells it: the note, its flat, and the
// frequency in hertz, "mi 4 bémol, 311 Hz" (the captions' French name and
// their word for the flat, without the brackets a voice would read out).
// The note is the note box's with the flat box's state when they give that
// frequency at the reference, else the one nearest to it; a frequency with
// no note is said alone.
Text resultText(const Text& noteBox, bool flat, std::int32_t hz, const ReferencePitch& reference);

// The design's accessible name where a screen reader is to be given one, or
// "" where the control's own caption names it: a check box and a string
// button by their captions, a label by what it shows, which the results
// rewrite. A box or a picture button has no caption to read.
std::string_view givenAccessibleName(const design::Control& control);

// Whether the control lies beneath all the others that are not: the labels,
// drawn on the window's picture, where they overlap other controls
// (labelNote's last row lies under the note box).
bool liesBeneath(const design::Control& control);

} // namespace diapason
