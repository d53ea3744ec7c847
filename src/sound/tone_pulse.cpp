// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_pulse.h"

#include "tone_synth.h"

#include <algorithm>
#include <chrono>
#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <thread>
#include <vector>

namespace diapason {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A local server answers within a few milliseconds; one that has not by then
// is frozen or unreachable, and the tone goes silent.
constexpr milliseconds kConnectBudget{150};

// How long past a tone's end the drain may take. A server that has not
// finished by then is either frozen or alive with a sink that runs behind (a
// large graph quantum, a Bluetooth or HDMI device): it is asked for the
// stream's timing, and one that answers within kAnswerGrace keeps the rest of
// the tone, which plays on after the call has returned. One that does not is
// taken for frozen and the connection dropped, inside the 250 ms a call may
// overrun.
constexpr milliseconds kDrainGrace{170};
constexpr milliseconds kAnswerGrace{50};

// The whole tone is queued at once, so the target length does not bound what
// we write: it sets how far ahead the sink renders, hence how soon the first
// sample is heard and how close to the last one the drain ends. Playback starts
// as soon as a couple of milliseconds are there.
constexpr int kTargetLengthMs = 10;
constexpr int kPrebufferMs = 2;

// Tones up to this long are queued in one go; longer ones in pieces, never far
// ahead of the playback, so that a long request needs little memory and stays
// under what the server will queue for one stream.
constexpr std::int64_t kAheadFrames = 2 * kToneSampleRate;
constexpr std::int64_t kPieceFrames = kToneSampleRate / 2;

// The stream is corked once no tone has been asked for this long, so that the
// server may suspend the device and stop waking up for a stream at low
// latency. Not at once after a tone: the drain ends when the sink has taken the
// last samples, not when they are heard, and a cork would cut them off. The
// loop's pieces follow each other far quicker than this.
constexpr std::chrono::seconds kIdleBeforeCork{2};
constexpr auto kIdleBeforeCorkUs =
    static_cast<pa_usec_t>(std::chrono::microseconds(kIdleBeforeCork).count());

std::uint32_t bytesFor(int ms)
{
    return static_cast<std::uint32_t>(toneFrameCount(ms) *
                                      static_cast<std::int64_t>(sizeof(std::int16_t)));
}

Clock::duration framesToDuration(std::int64_t frames)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(frames * 1'000'000 / kToneSampleRate));
}

// Who the stream is, for the desktop's volume control. The role: a tone is a
// note the user asked to hear, played at the music's volume; "event" would
// class it with notification sounds, which desktops turn down or off.
constexpr const char* kApplicationName = "Diapason";
constexpr const char* kApplicationId = DIAPASON_APP_ID;
constexpr const char* kStreamName = "Note";
constexpr const char* kMediaRole = "music";

// A property list, freed when it goes.
class Properties
{
public:
    Properties() : m_list(pa_proplist_new()) {}
    ~Properties()
    {
        if (m_list != nullptr) {
            pa_proplist_free(m_list);
        }
    }
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    Properties& set(const char* key, const char* value)
    {
        if (m_list != nullptr) {
            pa_proplist_sets(m_list, key, value);
        }
        return *this;
    }
    pa_proplist* get() const { return m_list; }

private:
    pa_proplist* m_list;
};

void signalLoop(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

void onContextState(pa_context* /*context*/, void* loop)
{
    signalLoop(static_cast<pa_threaded_mainloop*>(loop));
}

void onStreamState(pa_stream* /*stream*/, void* loop)
{
    signalLoop(static_cast<pa_threaded_mainloop*>(loop));
}

void onTimer(pa_mainloop_api* /*api*/, pa_time_event* /*event*/, const struct timeval* /*tv*/,
             void* loop)
{
    signalLoop(static_cast<pa_threaded_mainloop*>(loop));
}

} // namespace

// Everything libpulse touches runs on its own mainloop thread, which never
// blocks: the sockets are non-blocking and name lookups asynchronous. The
// caller holds the mainloop's lock and waits on it with a timer of its own, so
// a frozen server costs a bounded wait and a dropped connection, never a stuck
// thread.
class PulseToneOutput::Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void sound(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);

private:
    class Lock;

    bool ensureLoop();
    bool ensureContext(Clock::time_point deadline);
    bool ensureStream(Clock::time_point deadline);
    bool playTone(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    bool broken() const;
    template <class Done>
    bool waitFor(Done done, Clock::time_point deadline);
    void drop();

    bool finishTone(Clock::time_point giveUpAt, Clock::time_point answerBy);
    bool answers(Clock::time_point deadline);
    void forgetDrain();

    static void onDrained(pa_stream* stream, int success, void* self);
    static void onTiming(pa_stream* stream, int success, void* self);
    static void onIdle(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                       void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    enum class Drain { Pending, Done, Failed } m_drain = Drain::Pending;
    // The drain out on the server, for the tone being played or for one that
    // had not finished playing when its call returned.
    pa_operation* m_lateDrain = nullptr;
    bool m_answered = false;
    pa_time_event* m_idleTimer = nullptr;
    bool m_corked = false;
    std::vector<std::int16_t> m_piece;
};

class PulseToneOutput::Connection::Lock
{
public:
    explicit Lock(pa_threaded_mainloop* loop) : m_loop(loop) { pa_threaded_mainloop_lock(m_loop); }
    ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

PulseToneOutput::Connection::~Connection()
{
    if (m_loop == nullptr) {
        return;
    }
    {
        const Lock lock(m_loop);
        drop();
    }
    pa_threaded_mainloop_stop(m_loop);
    pa_threaded_mainloop_free(m_loop);
}

void PulseToneOutput::Connection::sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                        Clock::time_point start)
{
    if (!ensureLoop()) {
        return;
    }
    const Lock lock(m_loop);
    const Clock::time_point connectBy = start + kConnectBudget;
    if (!ensureContext(connectBy) || !ensureStream(connectBy) ||
        !playTone(frequencyHz, durationMs, start)) {
        drop();
    }
}

bool PulseToneOutput::Connection::ensureLoop()
{
    if (m_loop != nullptr) {
        return true;
    }
    m_loop = pa_threaded_mainloop_new();
    if (m_loop == nullptr) {
        return false;
    }
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        return false;
    }
    return true;
}

bool PulseToneOutput::Connection::ensureContext(Clock::time_point deadline)
{
    if (m_context != nullptr && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        return true;
    }
    drop();
    Properties application;
    application.set(PA_PROP_APPLICATION_NAME, kApplicationName)
        .set(PA_PROP_APPLICATION_ID, kApplicationId)
        .set(PA_PROP_APPLICATION_ICON_NAME, kApplicationId);
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), kApplicationName,
                                             application.get());
    if (m_context == nullptr) {
        return false;
    }
    pa_context_set_state_callback(m_context, &onContextState, m_loop);
    // No autospawn: a machine without a server gets silence, not a daemon.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    waitFor(
        [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        deadline);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseToneOutput::Connection::ensureStream(Clock::time_point deadline)
{
    if (m_stream != nullptr && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        return true;
    }
    if (m_stream != nullptr) {
        return false;
    }
    const pa_sample_spec sampleFormat{.format = PA_SAMPLE_S16LE,
                                      .rate = static_cast<std::uint32_t>(kToneSampleRate),
                                      .channels = 1};
    Properties stream;
    stream.set(PA_PROP_MEDIA_NAME, kStreamName)
        .set(PA_PROP_MEDIA_ROLE, kMediaRole)
        .set(PA_PROP_APPLICATION_ICON_NAME, kApplicationId);
    m_stream =
        pa_stream_new_with_proplist(m_context, kStreamName, &sampleFormat, nullptr, stream.get());
    if (m_stream == nullptr) {
        return false;
    }
    pa_stream_set_state_callback(m_stream, &onStreamState, m_loop);
    const pa_buffer_attr attributes{.maxlength = static_cast<std::uint32_t>(-1),
                                    .tlength = bytesFor(kTargetLengthMs),
                                    .prebuf = bytesFor(kPrebufferMs),
                                    .minreq = static_cast<std::uint32_t>(-1),
                                    .fragsize = static_cast<std::uint32_t>(-1)};
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY,
                                   nullptr, nullptr) < 0) {
        return false;
    }
    waitFor(
        [this] {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state) || broken();
        },
        deadline);
    return pa_stream_get_state(m_stream) == PA_STREAM_READY && !broken();
}

bool PulseToneOutput::Connection::playTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                           Clock::time_point start)
{
    const Clock::time_point giveUpAt = start + milliseconds(durationMs) + kDrainGrace;
    const Clock::time_point answerBy = giveUpAt + kAnswerGrace;
    if (m_idleTimer != nullptr) {
        pa_context_rttime_restart(m_context, m_idleTimer, PA_USEC_INVALID);
    }
    if (m_corked) {
        pa_operation* uncork = pa_stream_cork(m_stream, 0, nullptr, nullptr);
        if (uncork == nullptr) {
            return false;
        }
        // Needs no waiting for: the server takes the uncork before the samples.
        pa_operation_unref(uncork);
        m_corked = false;
    }
    // Where the tone goes. After a drain the stream is in underrun, and a
    // server may have moved its read index past the end of what we wrote (the
    // fill level goes negative): PipeWire's does, by what its last graph cycle
    // asked for beyond the tone, PulseAudio's stops at the write index. Written
    // at the write index, the next tone's first samples would lie behind the
    // read index and never play; written at the read index, it starts whole on
    // both. While the last tone's drain is still out, its samples may still be
    // queued: the server says how many, and the tone goes after them. Its read
    // index only moves on from what it said, so the tone lands neither on
    // queued samples nor behind the read index.
    const bool lastStillOut = m_lateDrain != nullptr && m_drain == Drain::Pending;
    std::int64_t queuedBytes = 0;
    if (lastStillOut) {
        if (!answers(start + kConnectBudget)) {
            return false;
        }
        const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
        if (timing != nullptr && timing->write_index_corrupt == 0 &&
            timing->read_index_corrupt == 0) {
            queuedBytes = std::max<std::int64_t>(0, timing->write_index - timing->read_index);
        }
    } else {
        forgetDrain();
    }
    const std::int64_t total = toneFrameCount(durationMs);
    const Clock::time_point firstWrite = Clock::now();
    for (std::int64_t written = 0; written < total;) {
        const Clock::time_point due = firstWrite + framesToDuration(written - kAheadFrames);
        if (Clock::now() < due) {
            waitFor([this] { return broken(); }, std::min(due, giveUpAt));
            if (broken() || Clock::now() >= giveUpAt) {
                return false;
            }
        }
        const std::int64_t count = std::min(kPieceFrames, total - written);
        m_piece.resize(static_cast<std::size_t>(count));
        synthesizeToneFrames(frequencyHz, total, written, m_piece);
        const bool first = written == 0;
        if (pa_stream_write(m_stream, m_piece.data(), m_piece.size() * sizeof(std::int16_t),
                            nullptr, first ? queuedBytes : 0,
                            first ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE) < 0) {
            return false;
        }
        written += count;
    }
    return finishTone(giveUpAt, answerBy);
}

// Waits for the tone to drain. One drain at a time: a server may answer a
// second one when the first is done, before its own samples have played. So
// the last tone's drain, when it is still out, is waited for first.
bool PulseToneOutput::Connection::finishTone(Clock::time_point giveUpAt, Clock::time_point answerBy)
{
    for (bool ours = false; !ours;) {
        if (m_lateDrain == nullptr) {
            m_drain = Drain::Pending;
            m_lateDrain = pa_stream_drain(m_stream, &Connection::onDrained, this);
            if (m_lateDrain == nullptr) {
                return false;
            }
            ours = true;
        }
        waitFor([this] { return m_drain != Drain::Pending || broken(); }, giveUpAt);
        if (m_drain == Drain::Pending) {
            // Alive, and behind: the rest plays on after the call, and the
            // drain stays out. Frozen or gone: the connection is dropped.
            if (broken() || !answers(answerBy)) {
                return false;
            }
            break;
        }
        forgetDrain();
        if (m_drain == Drain::Failed || broken()) {
            return false;
        }
    }
    const pa_usec_t idleAt = pa_rtclock_now() + kIdleBeforeCorkUs;
    if (m_idleTimer == nullptr) {
        m_idleTimer = pa_context_rttime_new(m_context, idleAt, &Connection::onIdle, this);
    } else {
        pa_context_rttime_restart(m_context, m_idleTimer, idleAt);
    }
    return true;
}

// Whether the server answers a request for the stream's timing by the
// deadline: a frozen one does not, one whose sink merely runs behind does.
bool PulseToneOutput::Connection::answers(Clock::time_point deadline)
{
    m_answered = false;
    pa_operation* timing = pa_stream_update_timing_info(m_stream, &Connection::onTiming, this);
    if (timing == nullptr) {
        return false;
    }
    waitFor([this] { return m_answered || broken(); }, deadline);
    if (!m_answered) {
        pa_operation_cancel(timing);
    }
    pa_operation_unref(timing);
    return m_answered && !broken();
}

void PulseToneOutput::Connection::forgetDrain()
{
    if (m_lateDrain != nullptr) {
        pa_operation_cancel(m_lateDrain);
        pa_operation_unref(m_lateDrain);
        m_lateDrain = nullptr;
    }
}

void PulseToneOutput::Connection::onTiming(pa_stream* /*stream*/, int success, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    connection->m_answered = success != 0;
    signalLoop(connection->m_loop);
}

void PulseToneOutput::Connection::onDrained(pa_stream* /*stream*/, int success, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    connection->m_drain = success != 0 ? Drain::Done : Drain::Failed;
    signalLoop(connection->m_loop);
}

// On the mainloop thread, which holds the lock while it runs this.
void PulseToneOutput::Connection::onIdle(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                         const struct timeval* /*tv*/, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    if (connection->m_corked || connection->m_stream == nullptr ||
        pa_stream_get_state(connection->m_stream) != PA_STREAM_READY) {
        return;
    }
    if (connection->m_lateDrain != nullptr && connection->m_drain == Drain::Pending) {
        // The last tone still plays: a cork would cut it.
        pa_context_rttime_restart(connection->m_context, connection->m_idleTimer,
                                  pa_rtclock_now() + kIdleBeforeCorkUs);
        return;
    }
    pa_operation* cork = pa_stream_cork(connection->m_stream, 1, nullptr, nullptr);
    if (cork != nullptr) {
        pa_operation_unref(cork);
        connection->m_corked = true;
    }
}

bool PulseToneOutput::Connection::broken() const
{
    return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)) ||
           (m_stream != nullptr && !PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)));
}

// Waits, the lock held, until done() holds or the deadline passes. The
// mainloop's own wait has no timeout, so a timer on the mainloop wakes us.
template <class Done>
bool PulseToneOutput::Connection::waitFor(Done done, Clock::time_point deadline)
{
    pa_time_event* timer = nullptr;
    bool result = false;
    for (;;) {
        if (done()) {
            result = true;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            break;
        }
        const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - now);
        const pa_usec_t at = pa_rtclock_now() + static_cast<pa_usec_t>(left.count());
        if (timer == nullptr) {
            timer = pa_context_rttime_new(m_context, at, &onTimer, m_loop);
            if (timer == nullptr) {
                break; // without a timer the wait would have no bound
            }
        } else {
            pa_context_rttime_restart(m_context, timer, at);
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    if (timer != nullptr) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(timer);
    }
    return result;
}

void PulseToneOutput::Connection::drop()
{
    forgetDrain();
    if (m_idleTimer != nullptr) {
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_idleTimer);
        m_idleTimer = nullptr;
    }
    m_corked = false;
    if (m_stream != nullptr) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        // Fails for a stream that never connected; dropped either way.
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context != nullptr) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
}

PulseToneOutput::PulseToneOutput() : m_connection(std::make_unique<Connection>()) {}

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
        // Sound never stops the program; the tone is silence instead.
    }
    // Silence keeps the tone's time when the server failed it, and the drain
    // may end a few milliseconds before the last sample is rendered.
    std::this_thread::sleep_until(start + milliseconds(durationMs));
}

} // namespace diapason
