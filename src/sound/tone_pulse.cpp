// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_pulse.h"

#include "idle_cork.h"
#include "pulse_session.h"
#include "sound_log.h"
#include "tone_synth.h"
#include "tone_timeline.h"
#include "tone_writer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace diapason {

namespace {

using Clock = PulseSession::Clock;
using std::chrono::milliseconds;

// How long past a tone's end the server may take to take its last sample. A
// server that has not by then is either frozen or alive with a sink that runs
// behind (a large graph quantum, a Bluetooth or HDMI device): it is asked for
// the stream's timing, and one that answers within kAnswerGrace keeps the
// rest of the tone, which plays on after the call has returned. One that does
// not is taken for frozen and the connection dropped, inside the 250 ms a
// call may overrun.
constexpr milliseconds kTakeGrace{170};
constexpr milliseconds kAnswerGrace{50};

// From the tone's end on, how often the server is asked whether it has taken
// the last sample: a graph cycle of a low-latency server is some 5 ms.
constexpr milliseconds kLookInterval{1};

} // namespace

class PulseToneOutput::Connection
{
public:
    explicit Connection(Options options);

    void sound(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    // After a failure half-way through a tone: what it queued must not play.
    void discard();

private:
    bool playTone(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    bool finishTone(Clock::time_point endsAt, Clock::time_point giveUpAt,
                    Clock::time_point answerBy);

    const Options m_options;
    PulseSession m_session;
    ToneTimeline m_timeline;
    IdleCork m_cork;
    ToneWriter m_writer;
};

PulseToneOutput::Connection::Connection(Options options)
    : m_options(std::move(options)), m_session(m_options.library), m_cork(m_session, m_timeline)
{
    m_session.setDropHandler([this] {
        m_timeline.forget();
        m_cork.forget();
    });
}

void PulseToneOutput::Connection::sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                        Clock::time_point start)
{
    if (!m_session.startLoop()) {
        return;
    }
    const PulseSession::Lock lock(m_session);
    if (!m_session.connect(start + PulseSession::kConnectBudget)) {
        return;
    }
    if (!playTone(frequencyHz, durationMs, start)) {
        m_session.drop(m_session.failure(kTakeGrace + kAnswerGrace));
    }
}

void PulseToneOutput::Connection::discard()
{
    if (!m_session.startLoop()) {
        return;
    }
    const PulseSession::Lock lock(m_session);
    // Disconnected, the stream's queue goes with it; the next tone connects
    // afresh.
    m_session.drop("a tone failed half-way, what it had queued is dropped");
}

bool PulseToneOutput::Connection::playTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                           Clock::time_point start)
{
    const Clock::time_point giveUpAt = start + milliseconds(durationMs) + kTakeGrace;
    const Clock::time_point answerBy = giveUpAt + kAnswerGrace;
    if (!m_cork.toneAsked()) {
        return false;
    }
    std::optional<StreamIndices> said;
    if (m_timeline.needsIndices()) {
        if (!m_session.answers(start + PulseSession::kConnectBudget)) {
            return false;
        }
        said = m_session.indices();
    }
    const std::int64_t offset = m_timeline.placeTone(said);
    const std::int64_t total = toneFrameCount(durationMs);
    const FrameSource source = [&](std::int64_t first, std::span<std::int16_t> out) {
        if (m_options.synthesis) {
            m_options.synthesis(frequencyHz, total, first, out);
        } else {
            synthesizeToneFrames(frequencyHz, total, first, out);
        }
    };
    if (!m_writer.write(m_session, source, total, offset, giveUpAt)) {
        return false;
    }
    return finishTone(start + milliseconds(durationMs), giveUpAt, answerBy);
}

// Waits until the tone has ended: the server has taken its last sample, which
// its read index passing the tone's end says. Not pa_stream_drain: PipeWire's
// server answers it a graph cycle or two after that, and holds back samples
// written while it is out until it has answered; the loop's pieces would come
// some 13 ms apart.
bool PulseToneOutput::Connection::finishTone(Clock::time_point endsAt, Clock::time_point giveUpAt,
                                             Clock::time_point answerBy)
{
    std::optional<std::int64_t> toneEnd; // in the server's stream index
    for (Clock::time_point nextLook = endsAt;;) {
        if (!m_session.sleepUntil(std::min(nextLook, giveUpAt))) {
            return false;
        }
        // A frozen server does not answer; one whose sink merely runs behind does.
        if (!m_session.answers(Clock::now() >= giveUpAt ? answerBy : giveUpAt)) {
            return false;
        }
        if (const std::optional<StreamIndices> said = m_session.indices()) {
            if (!toneEnd) {
                toneEnd = ToneTimeline::toneEndFrom(*said);
            }
            if (ToneTimeline::hasPlayed(*toneEnd, *said)) {
                m_timeline.toneTaken(*toneEnd);
                break;
            }
        }
        if (Clock::now() >= giveUpAt) {
            // Alive, and behind: the rest plays on after the call, the
            // silence after it letting its end go.
            soundLog("tone not taken by its deadline; the server answers, the tone plays on");
            m_timeline.tonePlaysOn();
            break;
        }
        nextLook = Clock::now() + kLookInterval;
    }
    m_cork.toneEnded();
    return true;
}

PulseToneOutput::PulseToneOutput() : PulseToneOutput(Options{}) {}

PulseToneOutput::PulseToneOutput(Options options)
    : m_connection(std::make_unique<Connection>(std::move(options)))
{
}

PulseToneOutput::~PulseToneOutput() = default;

void PulseToneOutput::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    if (!isSoundableTone(frequencyHz, durationMs)) {
        return;
    }
    const Clock::time_point start = Clock::now();
    try {
        m_connection->sound(frequencyHz, durationMs, start);
    } catch (...) {
        // Sound never stops the program; the tone is silence instead, and
        // what part of it was queued goes too.
        m_connection->discard();
    }
    // Silence keeps the tone's time when the server failed it, and the server
    // may take the last sample a few milliseconds before its time.
    std::this_thread::sleep_until(start + milliseconds(durationMs));
}

} // namespace diapason
