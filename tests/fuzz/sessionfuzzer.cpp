// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Plays any sequence of user actions on the whole logic, wired to the
// in-memory window as the real window wires it, and stops the process at the
// first action after which something that must always hold does not.
//
// Input format (see make_corpus.py, which writes inputs in it): a stream of
// actions, each one opcode byte (taken modulo the number of actions) and its
// arguments. A missing byte reads as zero, so every byte string is an input.
//
//   0 edit note box   edit byte, [position], [count], length, payload
//   1 edit freq box   same
//   2 click the flat box
//   3 cmdNoteToFreq   4 cmdFreqToNote   5 cmdBeep
//   6 preset          int16 index (little endian)
//   7 timer tick      int16 value the loop toggle holds at the tick; the tick
//                    comes only if the timer is then ticking
//   8 loop toggle     int16 value
//   9 queue           one more action, left waiting for the next pending-events step
//  10 modal ticks     byte: ticks that run while a message box is open (0 to 3)
//  11 close the window
//  12 fail           byte: where the next run-time failure strikes (the tone
//                    output, a note-box or frequency-box write or a flat-box
//                    click inside a conversion, the message box)
//
// Edit byte: bits 0-1 the kind (replace the whole text, paste at a position,
// type key by key at a position, delete a range), bits 2-3 how the payload
// bytes become code points (one byte each, UTF-8, UTF-16 LE, UTF-32 LE).
// UTF-8 decoding is lenient: surrogates, overlong forms and values past
// U+10FFFF come through as their code point, stray bytes as U+FFFD; UTF-16
// keeps lone surrogates; UTF-32 passes any 32-bit value.

#include "fakes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace diapason::testing {
namespace {

[[noreturn]] void violated(const char* what, int line)
{
    std::fprintf(stderr, "sessionfuzzer.cpp:%d: does not hold: %s\n", line, what);
    std::fflush(stderr);
    __builtin_trap();
}

#define MUST(condition)                                                                            \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            violated(#condition, __LINE__);                                                        \
        }                                                                                          \
    } while (false)

const Text kDesignFreqCaption = U"Fréquence";
const Text kDesignNoteCaption = U"Note A0 à G9";
const Text kBadNumber = U"Nombre erroné";

struct PresetRow
{
    std::int16_t index;
    Text freq;
    Text note;
};

const std::array<PresetRow, 6> kPresets = {{{0, U"165", U"E3"},
                                            {1, U"220", U"A3"},
                                            {2, U"294", U"D4"},
                                            {3, U"392", U"G4"},
                                            {4, U"494", U"B4"},
                                            {5, U"659", U"E5"}}};

const std::array<std::pair<char32_t, Text>, 7> kFrenchNames = {{{U'A', U"la"},
                                                                {U'B', U"si"},
                                                                {U'C', U"do"},
                                                                {U'D', U"ré"},
                                                                {U'E', U"mi"},
                                                                {U'F', U"fa"},
                                                                {U'G', U"sol"}}};

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool isNoteLetter(char32_t c) { return c >= U'A' && c <= U'G'; }

bool allDigits(const Text& text) { return std::all_of(text.begin(), text.end(), isDigit); }

// A note as the note-to-frequency direction accepts it.
bool isTypedNote(const Text& note)
{
    return note.size() == 2 && isNoteLetter(note[0]) && isDigit(note[1]);
}

// A note as the frequency-to-note direction writes it: a letter, then the
// octave in decimal, minus sign when negative, no leading zero, -5 to 12.
bool isProducedNote(const Text& note)
{
    if (note.size() < 2 || !isNoteLetter(note[0])) {
        return false;
    }
    const Text octave = note.substr(1);
    const bool negative = octave[0] == U'-';
    const Text digits = negative ? octave.substr(1) : octave;
    if (digits.empty() || digits.size() > 2 || !allDigits(digits) ||
        (digits.size() == 2 && digits[0] == U'0') || (negative && digits == U"0")) {
        return false;
    }
    int value = 0;
    for (const char32_t c : digits) {
        value = value * 10 + static_cast<int>(c - U'0');
    }
    return negative ? value <= 5 : value <= 12;
}

// What the note box may hold between any two actions: what a note conversion
// left after cutting it (at most two code points), or a produced note.
bool isValidNoteBox(const Text& note) { return note.size() <= 2 || isProducedNote(note); }

Text frenchName(char32_t letter)
{
    for (const auto& [l, name] : kFrenchNames) {
        if (l == letter) {
            return name;
        }
    }
    return {};
}

// What labelFreq may show: its design caption, or what a note conversion wrote.
bool labelFreqHolds(const Text& caption)
{
    if (caption == kDesignFreqCaption) {
        return true;
    }
    for (const auto& [letter, name] : kFrenchNames) {
        for (char32_t digit = U'0'; digit <= U'9'; ++digit) {
            const Text plain = U"Note : " + name + U" " + Text(1, digit);
            if (caption == plain || caption == plain + U" (bémol)") {
                return true;
            }
        }
    }
    return false;
}

// What labelNote may show: its design caption, or what a frequency conversion wrote.
bool labelNoteHolds(const Text& caption)
{
    if (caption == kDesignNoteCaption) {
        return true;
    }
    const Text open = U"(";
    const Text close = U" Hz)";
    if (caption.size() < open.size() + close.size() + 1 ||
        caption.size() > open.size() + close.size() + 5 || !caption.starts_with(open) ||
        !caption.ends_with(close)) {
        return false;
    }
    return allDigits(caption.substr(open.size(), caption.size() - open.size() - close.size()));
}

std::int32_t digitsValue(const Text& digits)
{
    std::int32_t value = 0;
    for (const char32_t c : digits) {
        value = value * 10 + static_cast<std::int32_t>(c - U'0');
    }
    return value;
}

// ---------------------------------------------------------------------------

class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data, size) {}

    bool empty() const { return m_pos >= m_data.size(); }

    std::uint8_t byte() { return empty() ? 0 : m_data[m_pos++]; }

    std::int16_t int16()
    {
        const auto low = static_cast<std::uint16_t>(byte());
        const auto high = static_cast<std::uint16_t>(byte());
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }

    std::span<const std::uint8_t> bytes(std::size_t count)
    {
        const std::size_t n = std::min(count, m_data.size() - std::min(m_pos, m_data.size()));
        const auto out = m_data.subspan(std::min(m_pos, m_data.size()), n);
        m_pos += n;
        return out;
    }

private:
    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

enum class Encoding { Latin1, Utf8, Utf16, Utf32 };

Text decodeUtf8(std::span<const std::uint8_t> raw)
{
    Text out;
    std::size_t i = 0;
    while (i < raw.size()) {
        const std::uint8_t lead = raw[i];
        int extra = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            value = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            extra = 1;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            extra = 2;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            extra = 3;
            value = lead & 0x07u;
        } else if (lead >= 0xF8 && lead < 0xFC) {
            extra = 4;
            value = lead & 0x03u;
        } else if (lead >= 0xFC && lead < 0xFE) {
            extra = 5;
            value = lead & 0x01u;
        } else {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        for (int n = 0; n < extra; ++n, ++j) {
            if (j >= raw.size() || (raw[j] & 0xC0u) != 0x80u) {
                break;
            }
            value = (value << 6) | (raw[j] & 0x3Fu);
        }
        if (j - i == static_cast<std::size_t>(extra) + 1) {
            out += value;
            i = j;
        } else {
            out += U'\uFFFD';
            ++i;
        }
    }
    return out;
}

Text decode(Encoding encoding, std::span<const std::uint8_t> raw)
{
    Text out;
    switch (encoding) {
    case Encoding::Latin1:
        for (const std::uint8_t b : raw) {
            out += static_cast<char32_t>(b);
        }
        break;
    case Encoding::Utf8:
        out = decodeUtf8(raw);
        break;
    case Encoding::Utf16: {
        std::vector<char16_t> units;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            units.push_back(static_cast<char16_t>(raw[i] | (raw[i + 1] << 8)));
        }
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t u = units[i];
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] < 0xE000) {
                out +=
                    static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                ++i;
            } else {
                out += static_cast<char32_t>(u);
            }
        }
        break;
    }
    case Encoding::Utf32:
        for (std::size_t i = 0; i + 3 < raw.size(); i += 4) {
            out += static_cast<char32_t>(static_cast<std::uint32_t>(raw[i]) |
                                         static_cast<std::uint32_t>(raw[i + 1]) << 8 |
                                         static_cast<std::uint32_t>(raw[i + 2]) << 16 |
                                         static_cast<std::uint32_t>(raw[i + 3]) << 24);
        }
        break;
    }
    return out;
}

enum class Op {
    EditNote,
    EditFreq,
    ClickFlat,
    NoteToFreq,
    FreqToNote,
    Beep,
    Preset,
    Tick,
    SetLoop,
    Queue,
    ModalTicks,
    Close,
    Fail,
    Count
};

// Where an injected run-time failure (an exception) strikes.
enum class Failure { Tone, NoteWrite, FreqWrite, FlatClick, Message, Count };

struct InjectedFailure
{
};

enum class EditKind { Replace, Paste, Type, Delete };

struct Action
{
    Op op = Op::Tick;
    EditKind edit = EditKind::Replace;
    std::size_t position = 0;
    std::size_t count = 0;
    Text typed;
    std::int16_t value = 0;
    std::shared_ptr<const Action> queued;
};

Action decodeAction(Input& in)
{
    Action a;
    a.op = static_cast<Op>(in.byte() % static_cast<int>(Op::Count));
    switch (a.op) {
    case Op::EditNote:
    case Op::EditFreq: {
        const std::uint8_t e = in.byte();
        a.edit = static_cast<EditKind>(e & 3u);
        const auto encoding = static_cast<Encoding>((e >> 2) & 3u);
        if (a.edit != EditKind::Replace) {
            a.position = in.byte();
        }
        if (a.edit == EditKind::Delete) {
            a.count = in.byte();
        } else {
            a.typed = decode(encoding, in.bytes(in.byte()));
        }
        break;
    }
    case Op::Preset:
    case Op::Tick:
    case Op::SetLoop:
        a.value = in.int16();
        break;
    case Op::Queue:
        if (!in.empty()) {
            a.queued = std::make_shared<const Action>(decodeAction(in));
        }
        break;
    case Op::ModalTicks:
        a.value = static_cast<std::int16_t>(in.byte() % 4);
        break;
    case Op::Fail:
        a.value = static_cast<std::int16_t>(in.byte() % static_cast<int>(Failure::Count));
        break;
    default:
        break;
    }
    return a;
}

// ---------------------------------------------------------------------------

struct Snapshot
{
    Text note;
    Text freq;
    std::int16_t flat;
    std::int16_t loop;
    Text freqCaption;
    Text noteCaption;
    bool operator==(const Snapshot&) const = default;
};

// Who is running when a tone or a message is asked for: the innermost action
// or tick, with what it has asked for so far.
struct Frame
{
    Op op;
    int tones200 = 0;
    int tones1000 = 0;
    int loopEnds = 0;
    int messages = 0;
    bool failed = false; // an injected failure struck while it ran
};

class Session
{
public:
    Session()
    {
        m_rig.tone.whilePlaying = [this] {
            onTone();
            strike(Failure::Tone);
        };
        m_rig.tone.whileEnding = [this] { onEndLoop(); };
        m_rig.messages.whileShown = [this] {
            onMessage();
            strike(Failure::Message);
        };
        // The window's notifications, with a failure that can strike inside a
        // conversion's write, before the handler runs.
        auto& p = m_rig.panel;
        p.onNoteChange = [this, handler = p.onNoteChange] {
            strike(Failure::NoteWrite);
            handler();
        };
        p.onFreqChange = [this, handler = p.onFreqChange] {
            strike(Failure::FreqWrite);
            handler();
        };
        p.onFlatClick = [this, handler = p.onFlatClick] {
            strike(Failure::FlatClick);
            handler();
        };
        // Only the end of a tick puts the timer to sleep, and never once the
        // window is closed: nothing of it is touched any more.
        m_rig.timer.onStop = [this] {
            MUST(!m_frames.empty() && m_frames.back().op == Op::Tick);
            MUST(m_rig.panel.loopState() != 1);
            MUST(m_rig.pump.windowOpen);
        };
    }

    void run(Input& in)
    {
        while (!in.empty() && m_rig.pump.windowOpen) {
            perform(decodeAction(in));
        }
    }

private:
    Snapshot snapshot() const
    {
        const auto& p = m_rig.panel;
        return {p.noteText(),  p.freqText(),    p.flatState(),
                p.loopState(), p.freqCaption(), p.noteCaption()};
    }

    bool converting() const { return !m_rig.converter.autoConvert(); }

    void checkAlways() const
    {
        const auto& p = m_rig.panel;
        MUST(p.flatState() == 0 || p.flatState() == 1);
        MUST(isValidNoteBox(p.noteText()));
        MUST(labelFreqHolds(p.freqCaption()));
        MUST(labelNoteHolds(p.noteCaption()));
        // Pushed in, the loop always has a tick to come.
        MUST(p.loopState() != 1 || m_rig.timer.active);
    }

    void perform(const Action& a)
    {
        if (!m_rig.pump.windowOpen) {
            return; // the program has ended
        }
        // Every action is a user's event, and the user never reaches the
        // window while a conversion runs (message boxes are modal).
        MUST(!converting());
        switch (a.op) {
        case Op::EditNote:
        case Op::EditFreq:
            performEdits(a);
            break;
        case Op::ClickFlat: {
            Snapshot expected = snapshot();
            expected.flat = expected.flat == 1 ? 0 : 1;
            const Frame f = within(a.op, [&] { m_rig.panel.clickFlat(); });
            checkNoteConversion(expected, f);
            break;
        }
        case Op::NoteToFreq: {
            const Snapshot before = snapshot();
            checkNoteConversion(before,
                                within(a.op, [&] { m_rig.handlers.cmdNoteToFreq_Click(); }));
            break;
        }
        case Op::FreqToNote: {
            const Snapshot before = snapshot();
            checkFreqConversion(before,
                                within(a.op, [&] { m_rig.handlers.cmdFreqToNote_Click(); }));
            break;
        }
        case Op::Beep: {
            const Snapshot before = snapshot();
            const Frame f = within(a.op, [&] { m_rig.handlers.cmdBeep_Click(); });
            MUST(snapshot() == before);
            MUST(f.tones200 == (m_rig.numbers.toInt32(before.freq) ? 1 : 0));
            MUST(f.tones1000 == 0 && f.messages == 0);
            break;
        }
        case Op::Preset:
            performPreset(a.value);
            break;
        case Op::Tick:
            m_rig.panel.setLoop(a.value);
            if (m_rig.timer.active) {
                tick();
            }
            break;
        case Op::SetLoop:
            m_rig.panel.setLoop(a.value);
            break;
        case Op::Queue:
            if (a.queued) {
                m_rig.pump.waiting.push_back([this, queued = a.queued] { perform(*queued); });
            }
            break;
        case Op::ModalTicks:
            m_modalTicks = a.value;
            break;
        case Op::Close:
            m_rig.pump.windowOpen = false;
            break;
        case Op::Fail:
            m_armed = static_cast<Failure>(a.value);
            break;
        case Op::Count:
            break;
        }
        checkAlways();
        MUST(!converting());
    }

    Text box(Op op) const
    {
        return op == Op::EditNote ? m_rig.panel.noteText() : m_rig.panel.freqText();
    }

    // As a user edits: key by key, each key one change, the caret moving on
    // from where the program's writes left the text; the rest as one change.
    void performEdits(const Action& a)
    {
        const std::size_t at = std::min(a.position, box(a.op).size());
        Text text = box(a.op);
        switch (a.edit) {
        case EditKind::Replace:
            performEdit(a.op, a.typed);
            break;
        case EditKind::Paste:
            performEdit(a.op, text.insert(at, a.typed));
            break;
        case EditKind::Delete:
            performEdit(a.op, text.erase(at, a.count));
            break;
        case EditKind::Type:
            for (std::size_t i = 0; i < a.typed.size() && m_rig.pump.windowOpen; ++i) {
                text = box(a.op);
                text.insert(std::min(at + i, text.size()), 1, a.typed[i]);
                performEdit(a.op, text);
            }
            break;
        }
    }

    // One change of a box's text by the user: the live conversion of that box.
    void performEdit(Op op, const Text& text)
    {
        if (text == box(op)) {
            return; // no change, no Change event
        }
        Snapshot expected = snapshot();
        if (op == Op::EditNote) {
            expected.note = text;
            checkNoteConversion(expected, within(op, [&] { m_rig.panel.typeNote(text); }));
        } else {
            expected.freq = text;
            checkFreqConversion(expected, within(op, [&] { m_rig.panel.typeFreq(text); }));
        }
        checkAlways();
    }

    void performPreset(std::int16_t index)
    {
        const Snapshot before = snapshot();
        const Frame f = within(Op::Preset, [&] { m_rig.handlers.optNote_Click(index); });
        const auto row = std::find_if(kPresets.begin(), kPresets.end(),
                                      [&](const PresetRow& r) { return r.index == index; });
        if (row == kPresets.end()) {
            MUST(snapshot() == before);
            MUST(f.tones200 == 0 && f.messages == 0);
            return;
        }
        Snapshot expected = before;
        expected.freq = row->freq;
        checkFreqConversion(expected, f);
        if (f.failed) {
            return;
        }
        MUST(m_rig.panel.noteText() == row->note);
        MUST(m_rig.panel.flatState() == 0);
    }

    void tick()
    {
        const bool quiet = m_rig.pump.waiting.empty();
        const Snapshot before = snapshot();
        const Frame f = timerTick();
        checkTick(f);
        if (quiet) {
            MUST(snapshot() == before); // a tick itself writes nothing
        }
        if (m_rig.pump.windowOpen) {
            MUST(m_rig.pump.waiting.empty());
        }
    }

    // One tick of the timer, which must be ticking. After it, the timer
    // ticks on exactly while the toggle is pushed in, unless the window was
    // closed meanwhile: then nothing of it is touched (onStop). A tick that
    // its own pending events ran, before the close, may have put the timer
    // to sleep.
    Frame timerTick()
    {
        MUST(m_rig.timer.active);
        const Frame f = within(Op::Tick, [&] { m_rig.handlers.Timer1_Timer(); });
        if (m_rig.pump.windowOpen) {
            MUST(m_rig.timer.active == (m_rig.panel.loopState() == 1));
        }
        return f;
    }

    void checkTick(const Frame& f) const
    {
        const bool sounds = m_rig.pump.windowOpen && m_rig.panel.loopState() == 1 &&
                            m_rig.numbers.toInt32(m_rig.panel.freqText());
        MUST(f.tones1000 == (sounds ? 1 : 0));
        // A tick that sounds nothing ends the loop, the window closed or not.
        MUST(f.loopEnds == (sounds ? 0 : 1));
        MUST(f.tones200 == 0 && f.messages == 0);
    }

    // After a note-to-frequency run that started from `start` (the panel as
    // the conversion found it).
    void checkNoteConversion(const Snapshot& start, const Frame& f) const
    {
        const Snapshot now = snapshot();
        const Text cut = start.note.substr(0, 2);
        MUST(f.messages == 0 && f.tones1000 == 0);
        if (f.failed) {
            // What was written before the failure stays; the rest holds anyway.
            MUST(now.flat == start.flat && now.noteCaption == start.noteCaption);
            return;
        }
        MUST(now.note == cut);
        if (!isTypedNote(cut)) {
            Snapshot refused = start;
            refused.note = cut;
            MUST(now == refused);
            MUST(f.tones200 == 0);
            return;
        }
        MUST(now.flat == start.flat && now.loop == start.loop);
        MUST(now.noteCaption == start.noteCaption);
        const Text caption = U"Note : " + frenchName(cut[0]) + U" " + Text(1, cut[1]);
        MUST(now.freqCaption == (start.flat == 1 ? caption + U" (bémol)" : caption));
        MUST(!now.freq.empty() && now.freq.size() <= 5 && allDigits(now.freq));
        MUST(now.freq[0] != U'0');
        const std::int32_t hz = digitsValue(now.freq);
        MUST(hz >= 15 && hz <= 15804);
        MUST(f.tones200 == 1);
        MUST(m_rig.tone.requests.back() == (ToneRequest{hz, 200}));
    }

    // After a frequency-to-note run that started from `start`.
    void checkFreqConversion(const Snapshot& start, const Frame& f) const
    {
        const Snapshot now = snapshot();
        const Text& freq = start.freq;
        MUST(now.freq == freq);
        MUST(f.tones1000 == 0);
        if (f.failed) {
            MUST(now.freqCaption == start.freqCaption);
            return;
        }
        const bool lengthOk = !freq.empty() && freq.size() <= 5;
        const bool digits = allDigits(freq);
        if (!lengthOk || !digits || digitsValue(freq) == 0) {
            MUST(now == start);
            MUST(f.tones200 == 0);
            MUST(f.messages == (lengthOk && !digits ? 1 : 0));
            return;
        }
        MUST(f.messages == 0);
        MUST(isProducedNote(now.note));
        MUST(now.flat == 0 || now.flat == 1);
        if (now.flat == 1) {
            const Text flats = U"DEGAB";
            MUST(flats.find(now.note[0]) != Text::npos);
        }
        MUST(now.noteCaption == U"(" + freq + U" Hz)");
        MUST(now.freqCaption == start.freqCaption && now.loop == start.loop);
        MUST(f.tones200 == 1);
        MUST(m_rig.tone.requests.back() == (ToneRequest{digitsValue(freq), 200}));
    }

    // Throws the armed failure when it is due: the tone output and the
    // message box fail wherever they run, a write's notification only inside
    // a conversion (outside, the write is the user's own edit).
    void strike(Failure where)
    {
        if (m_armed != where ||
            (where != Failure::Tone && where != Failure::Message && !converting())) {
            return;
        }
        m_armed.reset();
        MUST(!m_frames.empty());
        m_frames.back().failed = true;
        throw InjectedFailure{};
    }

    template <typename Body>
    Frame within(Op op, Body body)
    {
        m_frames.push_back(Frame{op});
        body();
        const Frame f = m_frames.back();
        m_frames.pop_back();
        return f;
    }

    void onTone()
    {
        MUST(!m_frames.empty());
        MUST(m_rig.pump.windowOpen);
        Frame& f = m_frames.back();
        const ToneRequest request = m_rig.tone.requests.back();
        // Whoever asks, the tone is the frequency box's value at that moment.
        MUST(m_rig.numbers.toInt32(m_rig.panel.freqText()) == request.hz);
        if (request.ms == 1000) {
            MUST(request.call == ToneCall::LoopPiece);
            MUST(f.op == Op::Tick);
            MUST(m_rig.panel.loopState() == 1);
            ++f.tones1000;
        } else {
            MUST(request.ms == 200 && request.call == ToneCall::Tone);
            MUST(f.op != Op::Tick);
            // From cmdBeep, or from a conversion while it runs.
            MUST(f.op == Op::Beep || converting());
            ++f.tones200;
        }
        MUST(f.tones200 <= 1 && f.tones1000 <= 1);
    }

    // Only a tick ends the loop, once, and only when it sounds nothing.
    void onEndLoop()
    {
        MUST(!m_frames.empty());
        Frame& f = m_frames.back();
        MUST(f.op == Op::Tick);
        MUST(f.tones1000 == 0);
        ++f.loopEnds;
        MUST(f.loopEnds == 1);
    }

    void onMessage()
    {
        MUST(!m_frames.empty());
        Frame& f = m_frames.back();
        MUST(m_rig.messages.shown.back() == kBadNumber);
        MUST(f.op == Op::EditFreq || f.op == Op::FreqToNote);
        MUST(converting());
        ++f.messages;
        MUST(f.messages == 1);
        // The box is modal: the timer goes on while it ticks, the user's
        // events wait.
        std::deque<std::function<void()>> held;
        std::swap(held, m_rig.pump.waiting);
        for (int i = 0; i < m_modalTicks && m_rig.timer.active; ++i) {
            const Snapshot before = snapshot();
            const Frame t = timerTick();
            checkTick(t);
            MUST(snapshot() == before);
        }
        std::swap(held, m_rig.pump.waiting);
    }

    Rig m_rig;
    std::vector<Frame> m_frames;
    int m_modalTicks = 0;
    std::optional<Failure> m_armed;
};

} // namespace
} // namespace diapason::testing

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    diapason::testing::Input in(data, size);
    diapason::testing::Session session;
    session.run(in);
    return 0;
}
