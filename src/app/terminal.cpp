// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "terminal.h"

#include "converter.h"
#include "services.h"

#include <utility>

namespace diapason {

namespace {

// The six values, and which of them a conversion wrote. Nothing is wired to
// its notifications, which the window's conversions need not here: the only
// handler a conversion's own writes reach while it runs is the flat box's
// Click, whose nested note conversion finds no octave and changes nothing.
class TerminalPanel final : public Panel
{
public:
    // The flat state uses 1 for checked and 0 for unchecked, as the window's check box does.
    TerminalPanel(Text note, Text freq, std::int16_t flat)
        : m_note(std::move(note)), m_freq(std::move(freq)), m_flat(flat)
    {
    }

    Text noteText() const override { return m_note; }
    void setNoteText(const Text& text) override { m_note = text; }
    Text freqText() const override { return m_freq; }
    void setFreqText(const Text& text) override
    {
        m_freq = text;
        // Set at every write, even of the same text: A4 at a 440 Hz reference writes "440" over
        // the "440" already there, so comparing texts could not tell a success from a refusal.
        m_freqWritten = true;
    }
    std::int16_t flatState() const override { return m_flat; }
    void setFlatState(std::int16_t value) override { m_flat = value; }
    std::int16_t loopState() const override { return 0; }
    Text freqCaption() const override { return m_freqCaption; }
    void setFreqCaption(const Text& text) override { m_freqCaption = text; }
    // The caption's words are dropped. That it was written at all is what marks a frequency as
    // converted.
    void setNoteCaption(const Text& /*text*/) override { m_noteCaptionWritten = true; }

    bool freqWritten() const { return m_freqWritten; }
    bool noteCaptionWritten() const { return m_noteCaptionWritten; }

private:
    Text m_note;
    Text m_freq;
    std::int16_t m_flat;
    Text m_freqCaption = U"Fréquence";
    bool m_freqWritten = false;
    bool m_noteCaptionWritten = false;
};

// Takes the place of the message box: the text is kept for the answer, a later one replacing an
// earlier one, and empty means no message came.
class KeptMessage final : public MessageDialog
{
public:
    void showMessage(const Text& text) override { shown = text; }
    Text shown;
};

// The conversion's tone, heard only when the terminal asked for it.
class ToneIfAsked final : public ToneOutput
{
public:
    // Holds the output by reference, so the output must outlive this object.
    ToneIfAsked(bool play, ToneOutput& tone) : m_play(play), m_tone(tone) {}
    void play(std::int32_t frequencyHz, std::int32_t durationMs) override
    {
        if (m_play) {
            m_tone.play(frequencyHz, durationMs);
        }
    }

private:
    bool m_play;
    ToneOutput& m_tone;
};

Text quoted(const Text& text) { return U"« " + text + U" »"; }

} // namespace

TerminalAnswer noteToFrequencyInTerminal(const Text& note, bool flat,
                                         const ReferencePitch& reference, bool play,
                                         ToneOutput& tone, const NumberConversion& numbers)
{
    Text boxText = note;
    bool flatBox = flat;
    if (boxText.size() >= 2 && boxText[1] == U'b') {
        if (flat) {
            return {false, U"la note " + quoted(note) + U" a déjà son bémol : --flat est de trop"};
        }
        boxText.erase(1, 1);
        flatBox = true;
    }
    // An argument is taken whole: the box's cut to two characters would
    // answer A1's 55 for "A10" and A4's 440 for "A4x".
    const auto refused = [&note] {
        return TerminalAnswer{
            false, U"note refusée : " + quoted(note) +
                       U" (une lettre de A à G, b pour un bémol, un chiffre d'octave : A4, Bb3)"};
    };
    if (boxText.size() > 2) {
        return refused();
    }

    TerminalPanel panel(boxText, U"440", flatBox ? 1 : 0);
    ToneIfAsked heard(play, tone);
    KeptMessage messages;
    Converter converter(panel, heard, numbers, messages, reference);
    converter.ConvertNoteToFrequency();
    if (!panel.freqWritten()) {
        return refused();
    }
    return {true, panel.freqText()};
}

TerminalAnswer frequencyToNoteInTerminal(const Text& freq, const ReferencePitch& reference,
                                         bool play, ToneOutput& tone,
                                         const NumberConversion& numbers)
{
    TerminalPanel panel(U"A4", freq, 0);
    ToneIfAsked heard(play, tone);
    KeptMessage messages;
    Converter converter(panel, heard, numbers, messages, reference);
    converter.ConvertFrequencyToNote();
    // Looked at before the caption, so that the window's own words win over the general refusal
    // below.
    if (!messages.shown.empty()) {
        return {false, messages.shown};
    }
    if (!panel.noteCaptionWritten()) {
        return {false, U"fréquence refusée : " + quoted(freq) +
                           U" (un à cinq chiffres, pas seulement des zéros)"};
    }
    Text name = panel.noteText();
    // "B4" with the flat set becomes "Bb4". The empty test matters: inserting at position 1 of an
    // empty text throws.
    if (panel.flatState() == 1 && !name.empty()) {
        name.insert(1, 1, U'b');
    }
    return {true, name};
}

} // namespace diapason
