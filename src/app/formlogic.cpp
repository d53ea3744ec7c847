// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "formlogic.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace diapason {

namespace {

// Which handler each event of a control runs, by the design's names; a
// string button's Click runs optNote_Click with the button's index.
struct Route
{
    std::string_view control;
    FormEvent event;
    void (Handlers::*handler)();
    std::int16_t preset;
};

constexpr std::int16_t kNoPreset = -1;

constexpr std::array<Route, 13> kRoutes = {{
    {"txtNote", FormEvent::Change, &Handlers::txtNote_Change, kNoPreset},
    {"txtFreq", FormEvent::Change, &Handlers::txtFreq_Change, kNoPreset},
    {"cmdNoteToFreq", FormEvent::Click, &Handlers::cmdNoteToFreq_Click, kNoPreset},
    {"chkBemol", FormEvent::Click, &Handlers::chkBemol_Click, kNoPreset},
    {"cmdFreqToNote", FormEvent::Click, &Handlers::cmdFreqToNote_Click, kNoPreset},
    {"cmdBeep", FormEvent::Click, &Handlers::cmdBeep_Click, kNoPreset},
    // No procedure of the design's runs for it: it wakes Timer1.
    {"chkboucle", FormEvent::Click, &Handlers::loopToggled, kNoPreset},
    {"optNote0", FormEvent::Click, nullptr, 0},
    {"optNote1", FormEvent::Click, nullptr, 1},
    {"optNote2", FormEvent::Click, nullptr, 2},
    {"optNote3", FormEvent::Click, nullptr, 3},
    {"optNote4", FormEvent::Click, nullptr, 4},
    {"optNote5", FormEvent::Click, nullptr, 5},
}};

} // namespace

void FormLogic::SkippingPanel::setNoteText(const Text& text)
{
    if (m_panel.noteText() != text) {
        m_panel.setNoteText(text);
    }
}

void FormLogic::SkippingPanel::setFreqText(const Text& text)
{
    if (m_captioned) {
        m_captioned = false;
        m_converted = Converted::NoteToFrequency;
    }
    if (m_panel.freqText() != text) {
        m_panel.setFreqText(text);
    }
}

void FormLogic::SkippingPanel::setFreqCaption(const Text& text)
{
    m_captioned = true;
    m_panel.setFreqCaption(text);
}

void FormLogic::SkippingPanel::setNoteCaption(const Text& text)
{
    // The frequency-to-note conversion's last write, the note box complete.
    m_converted = Converted::FrequencyToNote;
    m_panel.setNoteCaption(text);
}

void FormLogic::RuledTimer::start()
{
    if (!m_running) {
        m_running = true;
        if (!m_paused) {
            m_timer.start();
        }
    }
}

void FormLogic::RuledTimer::stop()
{
    if (m_running) {
        m_running = false;
        if (!m_paused) {
            m_timer.stop();
        }
    }
}

void FormLogic::RuledTimer::pause()
{
    if (!m_paused) {
        m_paused = true;
        if (m_running) {
            m_timer.stop();
        }
    }
}

void FormLogic::RuledTimer::resume()
{
    if (m_paused) {
        m_paused = false;
        if (m_running) {
            m_timer.start();
        }
    }
}

void FormLogic::CountedTone::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    m_logic.toneStarts();
    m_tone.play(frequencyHz, durationMs);
}

void FormLogic::CountedTone::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    m_logic.toneStarts();
    m_tone.playLoopPiece(frequencyHz, durationMs);
}

FormLogic::FormLogic(Panel& panel, ReportingToneOutput& tone, const NumberConversion& numbers,
                     MessageDialog& messages, LoopTimer& timer, ReferencePitch reference)
    : m_reporting(tone), m_tone(*this, tone), m_panel(panel), m_timer(timer), m_pump(m_closed),
      m_converter(m_panel, m_tone, numbers, messages, reference),
      m_handlers(m_converter, m_panel, m_tone, m_pump, m_timer)
{
    m_reporting.reportTo([this] { toneEnded(); });
}

FormLogic::~FormLogic() { m_reporting.reportTo(nullptr); }

void FormLogic::load()
{
    // The guard is off until Load: the write converts nothing and sounds
    // nothing, and at 440 Hz it is the design's text, left as it is.
    m_panel.setFreqText(startFrequency(m_converter.reference()));
    m_handlers.Form_Load();
}

bool FormLogic::takeNow(Input input, std::function<void()> later)
{
    if (m_closed || m_taking) {
        return true; // a waiting input delivered in its turn
    }
    const bool waits = input == Input::Move ? !m_waiting.empty() : holding();
    if (waits) {
        m_waiting.push_back({input, std::move(later)});
        if (input != Input::Move) {
            userActs();
        }
    }
    return !waits;
}

bool FormLogic::closesNow(std::function<void()> later)
{
    if (m_closed || m_sounding == 0) {
        return true;
    }
    m_closeWaiting = std::move(later);
    return false;
}

void FormLogic::raise(std::string_view control, FormEvent event)
{
    if (m_closed) {
        return;
    }
    // The panel's writes raise their own events inside this one: the result
    // is the outermost event's, told once it has run whole.
    const bool outermost = m_raising == 0;
    if (outermost && !m_taking && !m_ticking && holding()) {
        // Nothing the window held raised it: it waits as input does.
        m_waiting.push_back({Input::Activation,
                             [this, name = std::string(control), event] { raise(name, event); }});
        userActs();
        return;
    }
    if (outermost) {
        m_panel.forget();
        userActs();
    }
    ++m_raising;
    for (const Route& route : kRoutes) {
        if (route.control != control || route.event != event) {
            continue;
        }
        if (route.handler != nullptr) {
            (m_handlers.*route.handler)();
        } else if (route.preset != kNoPreset) {
            m_handlers.optNote_Click(route.preset);
        }
        break;
    }
    --m_raising;
    if (outermost && !m_closed) {
        announceResult(control, m_panel.converted());
    }
    if (outermost) {
        takeWaiting();
    }
}

void FormLogic::userActs()
{
    // The result not yet told is no longer the one to tell, from the moment
    // the user acts, whether the act runs now or after the tone.
    if (m_announcer != nullptr) {
        m_announcer->withdraw();
    }
}

void FormLogic::toneStarts()
{
    if (m_sounding++ == 0) {
        m_timer.pause();
    }
}

void FormLogic::toneEnded()
{
    if (m_sounding == 0) {
        return;
    }
    if (--m_sounding == 0) {
        // Timer1 would have ticked during the tone.
        m_tickDue = m_tickDue || m_timer.running();
        if (insideHandler()) {
            // A message box open inside a handler: the loop goes on in it,
            // and what waits waits for the handler's end.
            runDueTick();
        } else {
            takeWaiting();
        }
    }
}

bool FormLogic::insideHandler() const { return m_raising > 0 || m_taking || m_ticking; }

void FormLogic::runDueTick()
{
    if (m_tickDue && m_sounding == 0 && !m_ticking && !m_closed) {
        m_tickDue = false;
        tick();
    }
}

void FormLogic::takeWaiting()
{
    if (insideHandler()) {
        return;
    }
    m_taking = true;
    while (!m_closed && m_sounding == 0) {
        if (m_closeWaiting) {
            std::exchange(m_closeWaiting, nullptr)();
        } else if (!m_waiting.empty()) {
            const std::function<void()> deliver = std::move(m_waiting.front().deliver);
            m_waiting.pop_front();
            deliver();
        } else if (m_tickDue) {
            runDueTick();
        } else {
            break;
        }
    }
    m_taking = false;
    if (m_sounding == 0 && !m_closed) {
        m_timer.resume();
    }
}

void FormLogic::announceResult(std::string_view control, Converted converted)
{
    // Input that came before this result was made overtakes it.
    const bool overtaken = std::any_of(m_waiting.begin(), m_waiting.end(),
                                       [](const Waiting& w) { return w.input != Input::Move; });
    if (m_announcer == nullptr || overtaken) {
        return;
    }
    const bool preset = std::any_of(kRoutes.begin(), kRoutes.end(), [control](const Route& route) {
        return route.control == control && route.preset != kNoPreset;
    });
    // A string and the loudspeaker sound the frequency box, whether or not
    // anything converted.
    if (!preset && control != "cmdBeep" && converted == Converted::Nothing) {
        return;
    }
    if (const auto hz = m_converter.currentFrequency()) {
        m_announcer->announce(
            resultText(m_panel.noteText(), m_panel.flatState() == 1, *hz, m_converter.reference()));
    }
}

Text resultText(const Text& noteBox, bool flat, std::int32_t hz, const ReferencePitch& reference)
{
    const Text frequency = decimalText(hz) + U" Hz";
    NamedNote named{noteBox, flat};
    if (const auto boxed = noteFrequency(noteBox, flat, reference); !boxed || *boxed != hz) {
        const auto nearest = nearestNote(hz, reference);
        if (!nearest) {
            return frequency;
        }
        named = *nearest;
    }
    return FrenchNoteName(named.note) + (named.flat ? U" " + Text(kFlatName) : Text()) + U", " +
           frequency;
}

void FormLogic::timerTick()
{
    // A tick posted before a stop may come after it.
    if (m_closed || !m_timer.running()) {
        return;
    }
    m_tickDue = true;
    if (m_sounding > 0) {
        return; // it comes with the tone's report
    }
    if (insideHandler()) {
        // Inside a message box's own loop, as the design's Timer1 ticks.
        runDueTick();
        return;
    }
    takeWaiting();
}

void FormLogic::tick()
{
    if (!m_timer.running()) {
        return;
    }
    m_ticking = true;
    m_handlers.Timer1_Timer();
    m_ticking = false;
}

void FormLogic::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_waiting.clear();
    m_closeWaiting = nullptr;
    m_timer.stop();
    if (m_announcer != nullptr) {
        m_announcer->withdraw();
    }
    // What the last piece carries on with fades out now, not once the
    // window and the program after it are torn down.
    m_tone.endLoop();
}

std::string_view givenAccessibleName(const design::Control& control)
{
    switch (control.kind) {
    case design::Kind::TextBox:
    case design::Kind::PictureButton:
    case design::Kind::ToggleButton:
        return control.accessibleName;
    case design::Kind::Label:
    case design::Kind::CheckBox:
    case design::Kind::PresetButton:
        break;
    }
    return {};
}

bool liesBeneath(const design::Control& control) { return control.kind == design::Kind::Label; }

} // namespace diapason
