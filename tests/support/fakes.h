// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// In-memory stand-ins for the window and the platform, for driving the core
// and the handlers without a toolkit. They record every call synchronously.

#include "converter.h"
#include "handlers.h"
#include "notes.h"
#include "panel.h"
#include "services.h"
#include "timbrechoice.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace diapason::testing {

// Keeps the panel's notification rules exactly: a text write raises the box's
// Change inside the write (every write, equal text included), a flat-state
// write that changes the state raises Click after the new state is stored,
// a write of the same state raises nothing.
class InMemoryPanel final : public Panel
{
public:
    std::function<void()> onNoteChange;
    std::function<void()> onFreqChange;
    std::function<void()> onFlatClick;
    std::function<void()> onLoopToggle;

    Text noteText() const override { return m_note; }
    void setNoteText(const Text& text) override;
    Text freqText() const override { return m_freq; }
    void setFreqText(const Text& text) override;
    std::int16_t flatState() const override { return m_flat; }
    void setFlatState(std::int16_t value) override;
    std::int16_t loopState() const override { return m_loop; }
    Text freqCaption() const override { return m_freqCaption; }
    void setFreqCaption(const Text& text) override { m_freqCaption = text; }
    void setNoteCaption(const Text& text) override { m_noteCaption = text; }

    // Values shown without any notification, as the window's design values are.
    void load(const Text& note, const Text& freq, std::int16_t flat)
    {
        m_note = note;
        m_freq = freq;
        m_flat = flat;
    }

    // What the user does: the same notifications as the program's writes.
    void typeNote(const Text& text) { setNoteText(text); }
    void typeFreq(const Text& text) { setFreqText(text); }
    void clickFlat() { setFlatState(m_flat == 1 ? 0 : 1); }
    // Raises the toggle's change, as the widget does, when the value changes.
    void setLoop(std::int16_t value);

    const Text& noteCaption() const { return m_noteCaption; }
    int flatClicks() const { return m_flatClicks; }

private:
    Text m_note = U"A4";
    Text m_freq = U"440";
    std::int16_t m_flat = 0;
    std::int16_t m_loop = 0;
    Text m_freqCaption = U"Fréquence";
    Text m_noteCaption = U"Note A0 à G9";
    int m_flatClicks = 0;
};

// Which of the tone output's calls a request was.
enum class ToneCall { Tone, LoopPiece, EndLoop };

struct ToneRequest
{
    std::int32_t hz;
    std::int32_t ms;
    ToneCall call = ToneCall::Tone;
    bool operator==(const ToneRequest&) const = default;
};

// A loop piece of one second, and the loop's end, as RecordingTone records them.
inline ToneRequest loopPiece(std::int32_t hz) { return {hz, 1000, ToneCall::LoopPiece}; }
inline constexpr ToneRequest kEndLoop{0, 0, ToneCall::EndLoop};

// Records every call, endLoop() included (as kEndLoop); whilePlaying runs
// inside play() and playLoopPiece(), whileEnding inside endLoop(). Its tones
// end when the test says: endTones() reports them, as the window's event
// loop would.
class RecordingTone final : public ReportingToneOutput
{
public:
    void reportTo(std::function<void()> ended) override { m_ended = std::move(ended); }
    // Reports the end of each tone and piece asked for and not yet reported,
    // one after another; those asked for meanwhile wait for the next call.
    void endTones();
    int unreported() const { return m_unreported; }
    // When set, each tone and piece is reported through it as soon as it
    // is asked for, as a window's event loop delivers a posted call.
    std::function<void(std::function<void()>)> reportThrough;

    std::vector<ToneRequest> requests;
    std::function<void()> whilePlaying;
    std::function<void()> whileEnding;
    void play(std::int32_t frequencyHz, std::int32_t durationMs) override;
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) override;
    void endLoop() override;
    // Every setTimbre, in order.
    std::vector<Timbre> timbres;
    void setTimbre(Timbre timbre) override { timbres.push_back(timbre); }
    // The requests that sound (endLoop() left out).
    std::vector<ToneRequest> sounding() const;

private:
    void reportLater();

    std::function<void()> m_ended;
    int m_unreported = 0;
};

// A stored setting in memory: value is what read() gives (nothing, as for a
// missing or unreadable one, unless set); writes records every write.
class MemoryTimbreStore final : public TimbreStore
{
public:
    std::optional<std::string> value;
    std::vector<std::string> writes;
    std::optional<std::string> read() const override { return value; }
    void write(std::string_view setting) override
    {
        value = std::string(setting);
        writes.emplace_back(setting);
    }
};

// Decimal text with '.' as the decimal point, halves to even.
class CLocaleNumbers final : public NumberConversion
{
public:
    std::optional<std::int32_t> toInt32(const Text& text) const override;
};

class RecordingMessages final : public MessageDialog
{
public:
    std::vector<Text> shown;
    std::function<void()> whileShown;
    void showMessage(const Text& text) override;
};

// Timer1 as the toolkit runs it: ticking or asleep. The session drives the
// ticks itself, only while it is ticking.
class RecordingTimer final : public LoopTimer
{
public:
    bool active = false;
    int starts = 0;
    int stops = 0;
    std::function<void()> onStop;
    void start() override;
    void stop() override;
};

// Events waiting in the toolkit's queue, run by processPendingEvents.
class QueuedEvents final : public EventPump
{
public:
    std::deque<std::function<void()>> waiting;
    bool windowOpen = true;
    int pumps = 0;
    bool processPendingEvents() override;
};

// The whole logic wired as the window wires it, after Load.
struct Rig
{
    InMemoryPanel panel;
    RecordingTone tone;
    CLocaleNumbers numbers;
    RecordingMessages messages;
    QueuedEvents pump;
    RecordingTimer timer;
    Converter converter;
    Handlers handlers{converter, panel, tone, pump, timer};

    explicit Rig(bool loaded = true, ReferencePitch reference = ReferencePitch());
};

std::string utf8(const Text& text);

// Names each row of a parameterised table after its tag.
struct RowTag
{
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const
    {
        return row.param.tag;
    }
};

} // namespace diapason::testing
