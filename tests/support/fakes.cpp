// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fakes.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace diapason::testing {

// Lets the converter and handlers run without a real window, sound or timer: state is stored or a
// call recorded first, then the test's hook runs inside that same call. Rig ties the panel's hooks
// to the handlers, so a text write re-enters them before it returns. Tone ends wait for endTones()
// unless reportThrough is set, and queued events wait for processPendingEvents().
void InMemoryPanel::setNoteText(const Text& text)
{
    m_note = text;
    if (onNoteChange) {
        onNoteChange();
    }
}

void InMemoryPanel::setFreqText(const Text& text)
{
    m_freq = text;
    if (onFreqChange) {
        onFreqChange();
    }
}

void InMemoryPanel::setFlatState(std::int16_t value)
{
    if (value == m_flat) {
        return;
    }
    // Stored before the hook runs, so a handler that writes the same state back stops at the test
    // above instead of recursing.
    m_flat = value;
    ++m_flatClicks;
    if (onFlatClick) {
        onFlatClick();
    }
}

void InMemoryPanel::setLoop(std::int16_t value)
{
    if (value == m_loop) {
        return;
    }
    m_loop = value;
    if (onLoopToggle) {
        onLoopToggle();
    }
}

void RecordingTimer::start()
{
    active = true;
    ++starts;
}

void RecordingTimer::stop()
{
    active = false;
    ++stops;
    if (onStop) {
        onStop();
    }
}

void RecordingTone::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    // Recorded before either hook, so requests made from inside them land after this one.
    requests.push_back({frequencyHz, durationMs, ToneCall::Tone});
    reportLater();
    if (whilePlaying) {
        whilePlaying();
    }
}

void RecordingTone::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    requests.push_back({frequencyHz, durationMs, ToneCall::LoopPiece});
    reportLater();
    if (whilePlaying) {
        whilePlaying();
    }
}

void RecordingTone::endLoop()
{
    requests.push_back(kEndLoop);
    if (whileEnding) {
        whileEnding();
    }
}

void RecordingTone::reportLater()
{
    if (!reportThrough) {
        ++m_unreported;
        return;
    }
    // m_ended is looked up when the report runs, not now; this object must outlive a queued
    // report.
    reportThrough([this] {
        if (m_ended) {
            m_ended();
        }
    });
}

void RecordingTone::endTones()
{
    // Zeroed before the first report, so tones started by m_ended count towards the next call:
    // with 2 pending and one new tone per report, it reports twice and leaves 2.
    for (int ending = std::exchange(m_unreported, 0); ending > 0; --ending) {
        if (m_ended) {
            m_ended();
        }
    }
}

std::vector<ToneRequest> RecordingTone::sounding() const
{
    std::vector<ToneRequest> tones;
    for (const ToneRequest& request : requests) {
        if (request.call != ToneCall::EndLoop) {
            tones.push_back(request);
        }
    }
    return tones;
}

std::optional<std::int32_t> CLocaleNumbers::toInt32(const Text& text) const
{
    std::string ascii;
    for (const char32_t c : text) {
        if (c > 0x7F) {
            return std::nullopt;
        }
        ascii += static_cast<char>(c);
    }
    double value = 0.0;
    const char* end = ascii.data() + ascii.size();
    // The fixed format stops at an exponent, so "1e3" leaves ptr short of end and is refused;
    // "inf" parses, hence the finite test.
    const auto [ptr, ec] = std::from_chars(ascii.data(), end, value, std::chars_format::fixed);
    if (ascii.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Rounding comes before the range test: 2147483647.4 fits, while 2147483647.5 becomes
    // 2147483648 and is refused. In the default rounding mode 440.5 gives 440.
    const double rounded = std::nearbyint(value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

void RecordingMessages::showMessage(const Text& text)
{
    shown.push_back(text);
    if (whileShown) {
        whileShown();
    }
}

bool QueuedEvents::processPendingEvents()
{
    ++pumps;
    while (!waiting.empty() && windowOpen) {
        // Taken off the queue before it runs, so an event may queue more or pump again; an event
        // that clears windowOpen leaves the rest waiting.
        auto event = std::move(waiting.front());
        waiting.pop_front();
        event();
    }
    return windowOpen;
}

Rig::Rig(bool loaded, ReferencePitch reference)
    : converter(panel, tone, numbers, messages, reference)
{
    // Hooked up before Form_Load so that its panel writes reach the handlers. The lambdas hold
    // this, so a Rig must stay where it was built.
    panel.onNoteChange = [this] { handlers.txtNote_Change(); };
    panel.onFreqChange = [this] { handlers.txtFreq_Change(); };
    panel.onFlatClick = [this] { handlers.chkBemol_Click(); };
    panel.onLoopToggle = [this] { handlers.loopToggled(); };
    if (loaded) {
        handlers.Form_Load();
    }
}

std::string utf8(const Text& text)
{
    std::string out;
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC3 here, then 0xA9 from its low six bits.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace diapason::testing
