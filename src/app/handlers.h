// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Event handling: what each event of the window runs in the converter core,
// the six guitar-string presets and the loop playback. No Qt here either;
// the window's logic (formlogic.h) routes each control's event to one of
// these handlers, and the windows forward their toolkit's notifications to
// that logic and nothing else.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace diapason {

class Converter;
class EventPump;
class LoopTimer;
class Panel;
class ReferencePitch;
class ToneOutput;

// The note of each preset button's string, by button index (the design's
// name). What a preset writes is that note's frequency as the note
// conversion gives it, so that at any reference the button and the note box
// agree: at 440 Hz 165, 220, 294, 392, 494 and 659.
inline constexpr std::array<std::u32string_view, 6> StringPresets = {U"E3", U"A3", U"D4",
                                                                     U"G4", U"B4", U"E5"};

// A preset's hertz at the reference (E3 is 155 at 415, 166 at 442). Nothing
// for an index outside the table.
std::optional<std::int16_t> stringPresetAt(std::int16_t index, const ReferencePitch& reference);

inline constexpr std::int32_t kLoopPieceMs = 1000;

class Handlers
{
public:
    Handlers(Converter& converter, Panel& panel, ToneOutput& tone, EventPump& pump,
             LoopTimer& timer);

    // The nine wired events. The handlers, SelectStringPreset and LoopTick
    // keep the design's names (control_Event), so that each reads against
    // the design; the rest of the class is camelCase.
    void Form_Load();
    void txtNote_Change();
    void txtFreq_Change();
    void cmdNoteToFreq_Click();
    void chkBemol_Click();
    void cmdFreqToNote_Click();
    void cmdBeep_Click();
    void optNote_Click(std::int16_t index);
    void Timer1_Timer();

    // The loop toggle's state changed, by the user or a screen reader. No
    // procedure runs for it: it only wakes Timer1, whose ticks do the rest.
    void loopToggled();

    void SelectStringPreset(std::int16_t index);
    void LoopTick();

private:
    template <typename Conversion>
    void liveConversion(Conversion conversion);
    bool tick();

    Converter& m_converter;
    Panel& m_panel;
    ToneOutput& m_tone;
    EventPump& m_pump;
    LoopTimer& m_timer;
};

} // namespace diapason
