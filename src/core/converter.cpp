// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "converter.h"

#include "notes.h"
#include "services.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace diapason {

namespace {

const Text kFlatMark = U" (" + Text(kFlatName) + U")";
const Text kBadNumber = U"Nombre erroné";

// Gives autoConvert back its saved value when the conversion leaves, whatever
// the way out.
class GuardRestore
{
public:
    explicit GuardRestore(Converter& converter)
        : m_converter(converter), m_saved(converter.autoConvert())
    {
        m_converter.setAutoConvert(false);
    }
    ~GuardRestore() { m_converter.setAutoConvert(m_saved); }
    GuardRestore(const GuardRestore&) = delete;
    GuardRestore& operator=(const GuardRestore&) = delete;

private:
    Converter& m_converter;
    bool m_saved;
};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Round half to even into a 16-bit signed integer. No note leaves that range:
// they run from C0 flat (15 Hz) to B9 (15804 Hz). The check is there so that
// a wider range of notes could not wrap round quietly: it would end the
// conversion as any failure does.
std::int16_t roundToInt16(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
          rounded <= std::numeric_limits<std::int16_t>::max())) {
        throw std::overflow_error("frequency out of range");
    }
    return static_cast<std::int16_t>(rounded);
}

// The note's frequency in whole hertz: semitone counts C as 1, the flat
// already taken off.
std::int16_t noteHertz(int semitone, int octave, const ReferencePitch& reference)
{
    return roundToInt16(reference.c0() * std::pow(2.0, octave + (semitone - 1) / 12.0));
}

// The nearest semitone above a C (0 to 11) and its octave, counted from the
// reference's C0; v above zero.
struct Semitone
{
    std::size_t index;
    long long octave;
};

Semitone nearestSemitone(double v, const ReferencePitch& reference)
{
    const double x = std::log(v / reference.c0()) / std::log(2.0);
    long long octave = static_cast<long long>(std::floor(x));
    auto k = static_cast<long long>(std::nearbyint(12.0 * (x - static_cast<double>(octave))));
    if (k == 12) {
        // Less than half a semitone below a C: that C, in the next octave.
        k = 0;
        ++octave;
    }
    return {static_cast<std::size_t>(k), octave};
}

// A note as the note box takes it: a letter A to G and an octave digit,
// nothing before, between or after them. The letter's semitone counts C as 1.
struct WrittenNote
{
    int semitone;
    int octave;
};

std::optional<WrittenNote> writtenNote(const Text& note)
{
    if (note.size() != 2 || !isDigit(note[1])) {
        return std::nullopt;
    }
    const auto semitone = LetterSemitone(note[0]);
    if (!semitone) {
        return std::nullopt;
    }
    return WrittenNote{*semitone, static_cast<int>(note[1] - U'0')};
}

} // namespace

std::optional<NamedNote> nearestNote(double hz, const ReferencePitch& reference)
{
    if (!(hz > 0.0)) {
        return std::nullopt;
    }
    const Semitone semitone = nearestSemitone(hz, reference);
    NamedNote named{Text(SemitoneNoteName.at(semitone.index)), false};
    if (named.note.back() == U'b') {
        named.flat = true;
        named.note.pop_back();
    }
    named.note += decimalText(semitone.octave);
    return named;
}

std::optional<std::int16_t> noteFrequency(const Text& note, bool flat,
                                          const ReferencePitch& reference)
{
    const auto written = writtenNote(note);
    if (!written) {
        return std::nullopt;
    }
    try {
        return noteHertz(written->semitone - (flat ? 1 : 0), written->octave, reference);
    } catch (const std::overflow_error&) {
        return std::nullopt; // past 16 bits at a reference far out of the usual range
    }
}

Converter::Converter(Panel& panel, ToneOutput& tone, const NumberConversion& numbers,
                     MessageDialog& messages, ReferencePitch reference)
    : m_panel(panel), m_tone(tone), m_numbers(numbers), m_messages(messages), m_reference(reference)
{
}

void Converter::ConvertNoteToFrequency()
{
    GuardRestore guard(*this);
    try {
        noteToFrequencySteps();
    } catch (...) {
        // Failures end the conversion quietly; what was written stays.
    }
}

void Converter::noteToFrequencySteps()
{
    // The box is cut to its first two characters on every run, also when the
    // note then turns out to be invalid.
    Text note = m_panel.noteText().substr(0, 2);
    m_panel.setNoteText(note);
    note = m_panel.noteText();

    const auto written = writtenNote(note);
    if (!written) {
        return;
    }
    const int octave = written->octave;
    int semitone = written->semitone;

    m_panel.setFreqCaption(U"Note : " + FrenchNoteName(note));
    if (m_panel.flatState() == 1) {
        m_panel.setFreqCaption(m_panel.freqCaption() + kFlatMark);
        semitone -= 1;
    }

    m_panel.setFreqText(decimalText(noteHertz(semitone, octave, m_reference)));

    PlayCurrentTone();
}

void Converter::ConvertFrequencyToNote()
{
    GuardRestore guard(*this);
    try {
        frequencyToNoteSteps();
    } catch (...) {
        // Failures end the conversion quietly; what was written stays.
    }
}

void Converter::frequencyToNoteSteps()
{
    const Text freq = m_panel.freqText();
    if (freq.empty() || freq.size() > 5) {
        return;
    }
    for (const char32_t c : freq) {
        if (!isDigit(c)) {
            m_messages.showMessage(kBadNumber);
            return;
        }
    }

    double v = 0.0;
    for (const char32_t c : freq) {
        v = v * 10.0 + static_cast<double>(c - U'0');
    }
    if (v == 0.0) {
        return; // no logarithm of zero
    }

    const Semitone semitone = nearestSemitone(v, m_reference);
    m_panel.setNoteText(SemitoneNoteName.at(semitone.index));

    // The flat box is set while the box holds the name alone, so the
    // note-to-frequency run its Click starts finds no octave and changes nothing.
    Text note = m_panel.noteText();
    if (!note.empty() && note.back() == U'b') {
        m_panel.setFlatState(1);
        note.pop_back();
        m_panel.setNoteText(note);
    } else {
        m_panel.setFlatState(0);
    }

    m_panel.setNoteText(m_panel.noteText() + decimalText(semitone.octave));
    m_panel.setNoteCaption(U"(" + freq + U" Hz)");

    PlayCurrentTone();
}

std::optional<std::int32_t> Converter::currentFrequency() const
{
    return m_numbers.toInt32(m_panel.freqText());
}

void Converter::PlayCurrentTone()
{
    try {
        if (const auto hz = currentFrequency()) {
            m_tone.play(*hz, kConversionToneMs);
        }
    } catch (...) {
        // No tone, nothing shown.
    }
}

Text startFrequency(const ReferencePitch& reference)
{
    // A4 converts at every reference the command line takes; the design's
    // value stands for any other.
    return decimalText(noteFrequency(U"A4", false, reference).value_or(440));
}

} // namespace diapason
