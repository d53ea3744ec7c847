// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "notes.h"
#include "panel.h"

#include <cstdint>
#include <optional>

namespace diapason {

class ToneOutput;
class NumberConversion;
class MessageDialog;

inline constexpr std::int32_t kConversionToneMs = 200;

// What the note conversion writes for a note of two characters, its letter
// (A to G) and its octave digit, lowered a semitone with flat: "A4" gives 440
// at the standard reference. Nothing for any other text.
std::optional<std::int16_t> noteFrequency(const Text& note, bool flat,
                                          const ReferencePitch& reference);

// The note the frequency-to-note conversion names for a frequency in hertz:
// its letter and octave as the note box shows them ("B4", "C-2"), and
// whether the flat box is then checked. Nothing for zero or less, which has
// no note.
struct NamedNote
{
    Text note;
    bool flat = false;
};
std::optional<NamedNote> nearestNote(double hz, const ReferencePitch& reference);

// What the frequency box holds as the window opens: the frequency of the
// note box's "A4" at the reference, as the note conversion gives it ("440"
// at 440 Hz, "443" at 442.5).
Text startFrequency(const ReferencePitch& reference);

// The two conversions and the tone request, working on the panel values and
// on the guard autoConvert. Those four keep the design's names; the rest is
// camelCase.
//
// Guard protocol: each conversion saves autoConvert, switches it off while it
// runs, and gives it back its saved value on every way out, a caught failure
// included. The live-conversion handlers set it on afterwards (app/).
class Converter
{
public:
    // The conversions count from the reference's C0 (by default A4 = 440 Hz).
    Converter(Panel& panel, ToneOutput& tone, const NumberConversion& numbers,
              MessageDialog& messages, ReferencePitch reference = ReferencePitch());

    const ReferencePitch& reference() const { return m_reference; }

    bool autoConvert() const { return m_autoConvert; }
    void setAutoConvert(bool on) { m_autoConvert = on; }

    void ConvertNoteToFrequency();
    void ConvertFrequencyToNote();
    void PlayCurrentTone();

    // The frequency text as the tone requests read it; nothing when it does
    // not convert.
    std::optional<std::int32_t> currentFrequency() const;

private:
    void noteToFrequencySteps();
    void frequencyToNoteSteps();

    Panel& m_panel;
    ToneOutput& m_tone;
    const NumberConversion& m_numbers;
    MessageDialog& m_messages;
    ReferencePitch m_reference;
    bool m_autoConvert = false;
};

} // namespace diapason
