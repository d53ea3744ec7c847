// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_pulse.h"

#include "tone_synth.h"

#include <algorithm>
#include <chrono>
#include <pulse/context.h>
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

// How long past a tone's end the drain may take before the server is taken for
// frozen: inside the 250 ms a call may overrun, with room left to drop the
// connection.
constexpr milliseconds kDrainGrace{200};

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

    static void onDrained(pa_stream* stream, int success, void* self);
    static void onIdle(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                       void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    enum class Drain { Pending, Done, Failed } m_drain = Drain::Pending;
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
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Diapason");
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
    m_stream = pa_stream_new(m_context, "Tone", &sampleFormat, nullptr);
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
        if (pa_stream_write(m_stream, m_piece.data(), m_piece.size() * sizeof(std::int16_t),
                            nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            return false;
        }
        written += count;
    }

    m_drain = Drain::Pending;
    pa_operation* drain = pa_stream_drain(m_stream, &Connection::onDrained, this);
    if (drain == nullptr) {
        return false;
    }
    waitFor([this] { return m_drain != Drain::Pending || broken(); }, giveUpAt);
    if (m_drain == Drain::Pending) {
        // Its callback must not outlive this call.
        pa_operation_cancel(drain);
    }
    pa_operation_unref(drain);
    if (m_drain != Drain::Done || broken()) {
        return false;
    }
    const pa_usec_t idleAt =
        pa_rtclock_now() +
        static_cast<pa_usec_t>(std::chrono::microseconds(kIdleBeforeCork).count());
    if (m_idleTimer == nullptr) {
        m_idleTimer = pa_context_rttime_new(m_context, idleAt, &Connection::onIdle, this);
    } else {
        pa_context_rttime_restart(m_context, m_idleTimer, idleAt);
    }
    return true;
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
