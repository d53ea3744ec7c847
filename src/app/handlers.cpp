// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "handlers.h"

#include "converter.h"
#include "notes.h"
#include "services.h"

#include <cmath>

namespace diapason {

Handlers::Handlers(Converter& converter, Panel& panel, ToneOutput& tone, EventPump& pump,
                   LoopTimer& timer)
    : m_converter(converter), m_panel(panel), m_tone(tone), m_pump(pump), m_timer(timer)
{
}

void Handlers::Form_Load() { m_converter.setAutoConvert(true); }

template <typename Conversion>
void Handlers::liveConversion(Conversion conversion)
{
    if (!m_converter.autoConvert()) {
        return;
    }
    m_converter.setAutoConvert(false);
    (m_converter.*conversion)();
    // Set, not restored: the conversion saved the off state.
    m_converter.setAutoConvert(true);
}

void Handlers::txtNote_Change() { liveConversion(&Converter::ConvertNoteToFrequency); }

void Handlers::txtFreq_Change() { liveConversion(&Converter::ConvertFrequencyToNote); }

void Handlers::cmdNoteToFreq_Click() { m_converter.ConvertNoteToFrequency(); }

void Handlers::chkBemol_Click() { m_converter.ConvertNoteToFrequency(); }

void Handlers::cmdFreqToNote_Click() { m_converter.ConvertFrequencyToNote(); }

void Handlers::cmdBeep_Click() { m_converter.PlayCurrentTone(); }

void Handlers::optNote_Click(std::int16_t index) { SelectStringPreset(index); }

void Handlers::Timer1_Timer()
{
    if (!tick()) {
        return; // the window is closed: nothing of it is touched any more
    }
    // Read again after the piece, not taken from before it: whatever pushed
    // the toggle in since has started the timer, and must find it running.
    if (m_panel.loopState() != 1) {
        m_timer.stop();
    }
}

void Handlers::loopToggled()
{
    if (m_panel.loopState() == 1) {
        m_timer.start();
    }
}

std::optional<std::int16_t> stringPresetAt(std::int16_t index, const ReferencePitch& reference)
{
    if (index < 0 || static_cast<std::size_t>(index) >= StringPresets.size()) {
        return std::nullopt;
    }
    return noteFrequency(Text(StringPresets[static_cast<std::size_t>(index)]), false, reference);
}

void Handlers::SelectStringPreset(std::int16_t index)
{
    if (const auto hz = stringPresetAt(index, m_converter.reference())) {
        // The conversion and the tone follow from the box's Change.
        m_panel.setFreqText(decimalText(*hz));
    }
}

void Handlers::LoopTick() { tick(); }

// One tick of the loop; false once the window has been closed by one of the
// events waiting.
bool Handlers::tick()
{
    if (!m_pump.processPendingEvents()) {
        // What the loop's last piece carries on with fades out rather than
        // being cut when the program ends.
        m_tone.endLoop();
        return false;
    }
    try {
        // A tick that sounds nothing ends what the last piece carries on
        // with; a piece joins it.
        const auto hz = m_panel.loopState() == 1 ? m_converter.currentFrequency() : std::nullopt;
        if (hz) {
            m_tone.playLoopPiece(*hz, kLoopPieceMs);
        } else {
            m_tone.endLoop();
        }
    } catch (...) {
        // A failed tick is a silent tick; the next one tries again.
    }
    return true;
}

} // namespace diapason
