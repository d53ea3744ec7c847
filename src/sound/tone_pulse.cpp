// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_pulse.h"

#include "pulse_library.h"
#include "sound_log.h"
#include "tone_synth.h"

#include <algorithm>
#include <chrono>
#include <pulse/timeval.h>
#include <string>
#include <thread>
#include <vector>

namespace diapason {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A local server answers within a few milliseconds; one that has not by then
// is frozen or unreachable, and the tone goes silent.
constexpr milliseconds kConnectBudget{150};

// How long past a tone's end the server may take to take its last sample. A
// server that has not by then is either frozen or alive with a sink that runs behind (a
// large graph quantum, a Bluetooth or HDMI device): it is asked for the
// stream's timing, and one that answers within kAnswerGrace keeps the rest of
// the tone, which plays on after the call has returned. One that does not is
// taken for frozen and the connection dropped, inside the 250 ms a call may
// overrun.
constexpr milliseconds kTakeGrace{170};
constexpr milliseconds kAnswerGrace{50};

// From the tone's end on, how often the server is asked whether it has taken
// the last sample: a graph cycle of a low-latency server is some 5 ms.
constexpr milliseconds kLookInterval{1};

// The whole tone is queued at once, so the target length does not bound what
// we write: it sets how far ahead the sink renders, hence how soon the first
// sample is heard and how close to the last one the call returns. Playback starts
// as soon as a couple of milliseconds are there.
constexpr int kTargetLengthMs = 10;
constexpr int kPrebufferMs = 2;

// Tones up to this long are queued in one go; longer ones in pieces, never far
// ahead of the playback, so that a long request needs little memory and stays
// under what the server will queue for one stream.
constexpr std::int64_t kAheadFrames = 2 * kToneSampleRate;
constexpr std::int64_t kPieceFrames = kToneSampleRate / 2;

// Two tones are two tones: a call that follows the last one's end at once
// starts this long after it, rather than running on from it with only the
// fades between.
constexpr std::chrono::microseconds kSeparation{2000};

// PipeWire's largest graph cycle (its quantum limit): the silence after each
// tone, see playTone.
constexpr std::int64_t kPaddingFrames = 8192;

// The stream is corked once no tone has been asked for this long, so that the
// server may suspend the device and stop waking up for a stream at low
// latency. Not at once after a tone: a call returns when the sink has taken
// the last samples, not when they are heard, and a cork would cut them off. The
// loop's pieces follow each other far quicker than this.
constexpr std::chrono::seconds kIdleBeforeCork{2};
constexpr auto kIdleBeforeCorkUs =
    static_cast<pa_usec_t>(std::chrono::microseconds(kIdleBeforeCork).count());

// Who the stream is, for the desktop's volume control. The role: a tone is a
// note the user asked to hear, played at the music's volume; "event" would
// class it with notification sounds, which desktops turn down or off.
constexpr const char* kApplicationName = "Diapason";
constexpr const char* kApplicationId = DIAPASON_APP_ID;
constexpr const char* kStreamName = "Note";
constexpr const char* kMediaRole = "music";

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

// A property list, freed when it goes.
class Properties
{
public:
    explicit Properties(const PulseFunctions& pa) : m_pa(pa), m_list(pa.propertiesNew()) {}
    ~Properties()
    {
        if (m_list != nullptr) {
            m_pa.propertiesFree(m_list);
        }
    }
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    Properties& set(const char* key, const char* value)
    {
        if (m_list != nullptr) {
            m_pa.propertiesSet(m_list, key, value);
        }
        return *this;
    }
    pa_proplist* get() const { return m_list; }

private:
    const PulseFunctions& m_pa;
    pa_proplist* m_list;
};

} // namespace

// Everything libpulse touches runs on its own mainloop thread, which never
// blocks: the sockets are non-blocking and name lookups asynchronous. The
// caller holds the mainloop's lock and waits on it with a timer of its own, so
// a frozen server costs a bounded wait and a dropped connection, never a stuck
// thread.
class PulseToneOutput::Connection
{
public:
    explicit Connection(Options options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void sound(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    // After a failure half-way through a tone: what it queued must not play.
    void discard();

private:
    class Lock;

    bool ensureLoop();
    bool ensureContext(Clock::time_point deadline);
    bool ensureStream(Clock::time_point deadline);
    bool playTone(std::int32_t frequencyHz, std::int32_t durationMs, Clock::time_point start);
    bool finishTone(Clock::time_point endsAt, Clock::time_point giveUpAt,
                    Clock::time_point answerBy);
    bool answers(Clock::time_point deadline);
    bool broken() const;
    template <class Done>
    bool waitFor(Done done, Clock::time_point deadline);
    void drop(const std::string& why);
    void signal() const { m_pa->mainloopSignal(m_loop, 0); }

    static void onContextState(pa_context* context, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);
    static void onTiming(pa_stream* stream, int success, void* self);
    static void onIdle(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                       void* self);

    const Options m_options;
    const PulseFunctions* m_pa = nullptr;
    bool m_libraryMissing = false;
    bool m_serverMissing = false;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // The last tone's call returned before the server had taken all of it.
    bool m_mayBeQueued = false;
    // Where the last tone ended in the stream's index, once the server has
    // taken it; -1 when unknown or long past (the stream corked since).
    std::int64_t m_lastToneEnd = -1;
    bool m_answered = false;
    pa_time_event* m_idleTimer = nullptr;
    bool m_corked = false;
    std::vector<std::int16_t> m_piece;
};

class PulseToneOutput::Connection::Lock
{
public:
    Lock(const PulseFunctions& pa, pa_threaded_mainloop* loop) : m_pa(pa), m_loop(loop)
    {
        m_pa.mainloopLock(m_loop);
    }
    ~Lock() { m_pa.mainloopUnlock(m_loop); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    const PulseFunctions& m_pa;
    pa_threaded_mainloop* m_loop;
};

PulseToneOutput::Connection::Connection(Options options) : m_options(std::move(options)) {}

PulseToneOutput::Connection::~Connection()
{
    if (m_loop == nullptr) {
        return;
    }
    {
        const Lock lock(*m_pa, m_loop);
        drop({});
    }
    m_pa->mainloopStop(m_loop);
    m_pa->mainloopFree(m_loop);
}

void PulseToneOutput::Connection::sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                        Clock::time_point start)
{
    if (!ensureLoop()) {
        return;
    }
    const Lock lock(*m_pa, m_loop);
    const Clock::time_point connectBy = start + kConnectBudget;
    if (!ensureContext(connectBy)) {
        drop({});
        return;
    }
    if (!ensureStream(connectBy)) {
        drop("the stream did not become ready within " + std::to_string(kConnectBudget.count()) +
             " ms");
        return;
    }
    if (!playTone(frequencyHz, durationMs, start)) {
        drop(broken() ? std::string("the server closed it: ") +
                            m_pa->errorText(m_pa->contextError(m_context))
                      : "the server did not answer within the tone's time + " +
                            std::to_string((kTakeGrace + kAnswerGrace).count()) + " ms");
    }
}

void PulseToneOutput::Connection::discard()
{
    if (m_loop == nullptr) {
        return;
    }
    const Lock lock(*m_pa, m_loop);
    // Disconnected, the stream's queue goes with it; the next tone connects
    // afresh.
    drop("a tone failed half-way, what it had queued is dropped");
}

bool PulseToneOutput::Connection::ensureLoop()
{
    if (m_pa == nullptr) {
        std::string whyNot;
        m_pa = loadPulseFunctions(m_options.library, &whyNot);
        if (m_pa == nullptr) {
            if (!m_libraryMissing) {
                soundLog("libpulse missing, tones are silent: " + whyNot);
                m_libraryMissing = true;
            }
            return false;
        }
        if (m_libraryMissing) {
            soundLog("libpulse found: " + m_options.library);
            m_libraryMissing = false;
        }
    }
    if (m_loop != nullptr) {
        return true;
    }
    m_loop = m_pa->mainloopNew();
    if (m_loop == nullptr) {
        return false;
    }
    if (m_pa->mainloopStart(m_loop) < 0) {
        m_pa->mainloopFree(m_loop);
        m_loop = nullptr;
        return false;
    }
    return true;
}

bool PulseToneOutput::Connection::ensureContext(Clock::time_point deadline)
{
    if (m_context != nullptr && m_pa->contextState(m_context) == PA_CONTEXT_READY) {
        return true;
    }
    drop({});
    Properties application(*m_pa);
    application.set(PA_PROP_APPLICATION_NAME, kApplicationName)
        .set(PA_PROP_APPLICATION_ID, kApplicationId)
        .set(PA_PROP_APPLICATION_ICON_NAME, kApplicationId);
    m_context = m_pa->contextNew(m_pa->mainloopApi(m_loop), kApplicationName, application.get());
    if (m_context == nullptr) {
        return false;
    }
    m_pa->contextOnState(m_context, &Connection::onContextState, this);
    // No autospawn: a machine without a server gets silence, not a daemon.
    if (m_pa->contextConnect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        waitFor(
            [this] {
                const pa_context_state_t state = m_pa->contextState(m_context);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            deadline);
    }
    const pa_context_state_t state = m_pa->contextState(m_context);
    if (state != PA_CONTEXT_READY) {
        if (!m_serverMissing) {
            soundLog(PA_CONTEXT_IS_GOOD(state)
                         ? "no server answered within " + std::to_string(kConnectBudget.count()) +
                               " ms, tones are silent"
                         : std::string("no server, tones are silent: ") +
                               m_pa->errorText(m_pa->contextError(m_context)));
            m_serverMissing = true;
        }
        return false;
    }
    m_serverMissing = false;
    // Logged when the answer comes; not waited for.
    if (pa_operation* info = m_pa->contextServerInfo(m_context, &Connection::onServerInfo, this)) {
        m_pa->operationUnref(info);
    }
    return true;
}

bool PulseToneOutput::Connection::ensureStream(Clock::time_point deadline)
{
    if (m_stream != nullptr && m_pa->streamState(m_stream) == PA_STREAM_READY) {
        return true;
    }
    if (m_stream != nullptr) {
        return false;
    }
    const pa_sample_spec sampleFormat{.format = PA_SAMPLE_S16LE,
                                      .rate = static_cast<std::uint32_t>(kToneSampleRate),
                                      .channels = 1};
    Properties stream(*m_pa);
    stream.set(PA_PROP_MEDIA_NAME, kStreamName)
        .set(PA_PROP_MEDIA_ROLE, kMediaRole)
        .set(PA_PROP_APPLICATION_ICON_NAME, kApplicationId);
    m_stream = m_pa->streamNew(m_context, kStreamName, &sampleFormat, nullptr, stream.get());
    if (m_stream == nullptr) {
        return false;
    }
    m_pa->streamOnState(m_stream, &Connection::onStreamState, this);
    const pa_buffer_attr attributes{.maxlength = static_cast<std::uint32_t>(-1),
                                    .tlength = bytesFor(kTargetLengthMs),
                                    .prebuf = bytesFor(kPrebufferMs),
                                    .minreq = static_cast<std::uint32_t>(-1),
                                    .fragsize = static_cast<std::uint32_t>(-1)};
    if (m_pa->streamConnect(m_stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr,
                            nullptr) < 0) {
        return false;
    }
    waitFor(
        [this] {
            const pa_stream_state_t state = m_pa->streamState(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state) || broken();
        },
        deadline);
    if (m_pa->streamState(m_stream) != PA_STREAM_READY || broken()) {
        return false;
    }
    if (const pa_buffer_attr* granted = m_pa->streamBufferAttributes(m_stream)) {
        soundLog("stream ready: s16le 1ch " + std::to_string(kToneSampleRate) +
                 " Hz, buffer granted: tlength " + std::to_string(granted->tlength) + " prebuf " +
                 std::to_string(granted->prebuf) + " minreq " + std::to_string(granted->minreq) +
                 " maxlength " + std::to_string(granted->maxlength) + " bytes");
    }
    return true;
}

bool PulseToneOutput::Connection::playTone(std::int32_t frequencyHz, std::int32_t durationMs,
                                           Clock::time_point start)
{
    const Clock::time_point giveUpAt = start + milliseconds(durationMs) + kTakeGrace;
    const Clock::time_point answerBy = giveUpAt + kAnswerGrace;
    if (m_idleTimer != nullptr) {
        m_pa->timerRestart(m_context, m_idleTimer, PA_USEC_INVALID);
    }
    if (m_corked) {
        pa_operation* uncork = m_pa->streamCork(m_stream, 0, nullptr, nullptr);
        if (uncork == nullptr) {
            return false;
        }
        // Needs no waiting for: the server takes the uncork before the samples.
        m_pa->operationUnref(uncork);
        m_corked = false;
        soundLog("uncorked");
    }
    // Where the tone goes. Once a tone has been taken, the stream is in
    // underrun, and a server may have moved its read index past the end of
    // what we wrote (the fill level goes negative): PipeWire's does, by what
    // its last graph cycle asked for beyond the tone, PulseAudio's stops at the
    // write index. Written at the write index, the next tone's first samples
    // would lie behind the read index and never play; written at the read
    // index, it starts whole on both. When the last call returned before its
    // tone was all taken (a sink that runs behind), the server says how much
    // is still queued, and the tone goes after it. A tone that follows the
    // last one's end closely keeps kSeparation of silence from it: the server
    // says how much of the silence after that end it has already taken. Its
    // read index only moves on from what it said, so the tone lands neither on
    // queued samples nor behind the read index, nor closer to the last tone.
    std::int64_t queuedBytes = 0;
    if (m_mayBeQueued || m_lastToneEnd >= 0) {
        if (!answers(start + kConnectBudget)) {
            return false;
        }
        const pa_timing_info* timing = m_pa->streamTiming(m_stream);
        if (timing != nullptr && timing->write_index_corrupt == 0 &&
            timing->read_index_corrupt == 0) {
            if (m_mayBeQueued) {
                queuedBytes = std::max<std::int64_t>(0, timing->write_index - timing->read_index);
            } else {
                constexpr std::int64_t kSeparationBytes =
                    kSeparation.count() * kToneSampleRate / 1'000'000 *
                    static_cast<std::int64_t>(sizeof(std::int16_t));
                const std::int64_t silenceTaken = timing->read_index - m_lastToneEnd;
                queuedBytes = std::max<std::int64_t>(0, kSeparationBytes - silenceTaken);
            }
        }
        m_mayBeQueued = false;
        m_lastToneEnd = -1;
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
        if (m_options.synthesis) {
            m_options.synthesis(frequencyHz, total, written, m_piece);
        } else {
            synthesizeToneFrames(frequencyHz, total, written, m_piece);
        }
        const bool first = written == 0;
        if (m_pa->streamWrite(m_stream, m_piece.data(), m_piece.size() * sizeof(std::int16_t),
                              nullptr, first ? queuedBytes : 0,
                              first ? PA_SEEK_RELATIVE_ON_READ : PA_SEEK_RELATIVE) < 0) {
            return false;
        }
        written += count;
    }
    // Silence after the tone, so that the graph cycle that takes its last
    // samples finds a whole cycle's worth: PipeWire's server keeps a stream's
    // last part of a cycle back until more comes or the stream is drained.
    // The next tone goes at the read index, over what has not been taken.
    m_piece.assign(static_cast<std::size_t>(kPaddingFrames), 0);
    if (m_pa->streamWrite(m_stream, m_piece.data(), m_piece.size() * sizeof(std::int16_t), nullptr,
                          0, PA_SEEK_RELATIVE) < 0) {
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
    constexpr auto kPaddingBytes =
        static_cast<std::int64_t>(kPaddingFrames * static_cast<std::int64_t>(sizeof(std::int16_t)));
    std::int64_t toneEnd = -1; // in the server's stream index
    for (Clock::time_point nextLook = endsAt;;) {
        waitFor([this] { return broken(); }, std::min(nextLook, giveUpAt));
        if (broken()) {
            return false;
        }
        // A frozen server does not answer; one whose sink merely runs behind does.
        if (!answers(Clock::now() >= giveUpAt ? answerBy : giveUpAt)) {
            return false;
        }
        const pa_timing_info* timing = m_pa->streamTiming(m_stream);
        if (timing != nullptr && timing->write_index_corrupt == 0 &&
            timing->read_index_corrupt == 0) {
            if (toneEnd < 0) {
                toneEnd = timing->write_index - kPaddingBytes;
            }
            if (timing->read_index >= toneEnd) {
                m_lastToneEnd = toneEnd;
                break;
            }
        }
        if (Clock::now() >= giveUpAt) {
            // Alive, and behind: the rest plays on after the call, the
            // silence after it letting its end go.
            soundLog("tone not taken by its deadline; the server answers, the tone plays on");
            m_mayBeQueued = true;
            break;
        }
        nextLook = Clock::now() + kLookInterval;
    }
    const pa_usec_t idleAt = m_pa->clockNow() + kIdleBeforeCorkUs;
    if (m_idleTimer == nullptr) {
        m_idleTimer = m_pa->timerNew(m_context, idleAt, &Connection::onIdle, this);
    } else {
        m_pa->timerRestart(m_context, m_idleTimer, idleAt);
    }
    return true;
}

// Whether the server answers a request for the stream's timing by the
// deadline: a frozen one does not, one whose sink merely runs behind does.
bool PulseToneOutput::Connection::answers(Clock::time_point deadline)
{
    m_answered = false;
    pa_operation* timing = m_pa->streamUpdateTiming(m_stream, &Connection::onTiming, this);
    if (timing == nullptr) {
        return false;
    }
    waitFor([this] { return m_answered || broken(); }, deadline);
    if (!m_answered) {
        m_pa->operationCancel(timing);
    }
    m_pa->operationUnref(timing);
    return m_answered && !broken();
}

bool PulseToneOutput::Connection::broken() const
{
    return !PA_CONTEXT_IS_GOOD(m_pa->contextState(m_context)) ||
           (m_stream != nullptr && !PA_STREAM_IS_GOOD(m_pa->streamState(m_stream)));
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
        const pa_usec_t at = m_pa->clockNow() + static_cast<pa_usec_t>(left.count());
        if (timer == nullptr) {
            timer = m_pa->timerNew(m_context, at, &Connection::onTimer, this);
            if (timer == nullptr) {
                break; // without a timer the wait would have no bound
            }
        } else {
            m_pa->timerRestart(m_context, timer, at);
        }
        m_pa->mainloopWait(m_loop);
    }
    if (timer != nullptr) {
        pa_mainloop_api* api = m_pa->mainloopApi(m_loop);
        api->time_free(timer);
    }
    return result;
}

// `why` empty: nothing worth a line (a connection that never came up, the
// program's end).
void PulseToneOutput::Connection::drop(const std::string& why)
{
    if (!why.empty() && m_context != nullptr) {
        soundLog("connection lost: " + why);
    }
    m_mayBeQueued = false;
    m_lastToneEnd = -1;
    if (m_idleTimer != nullptr) {
        pa_mainloop_api* api = m_pa->mainloopApi(m_loop);
        api->time_free(m_idleTimer);
        m_idleTimer = nullptr;
    }
    m_corked = false;
    if (m_stream != nullptr) {
        m_pa->streamOnState(m_stream, nullptr, nullptr);
        // Fails for a stream that never connected; dropped either way.
        m_pa->streamDisconnect(m_stream);
        m_pa->streamUnref(m_stream);
        m_stream = nullptr;
    }
    if (m_context != nullptr) {
        m_pa->contextOnState(m_context, nullptr, nullptr);
        m_pa->contextDisconnect(m_context);
        m_pa->contextUnref(m_context);
        m_context = nullptr;
    }
}

void PulseToneOutput::Connection::onContextState(pa_context* /*context*/, void* self)
{
    static_cast<Connection*>(self)->signal();
}

void PulseToneOutput::Connection::onServerInfo(pa_context* /*context*/, const pa_server_info* info,
                                               void* /*self*/)
{
    if (info != nullptr) {
        soundLog(std::string("connected to ") + (info->server_name ? info->server_name : "?") +
                 " " + (info->server_version ? info->server_version : "?"));
    }
}

void PulseToneOutput::Connection::onStreamState(pa_stream* /*stream*/, void* self)
{
    static_cast<Connection*>(self)->signal();
}

void PulseToneOutput::Connection::onTimer(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                          const struct timeval* /*tv*/, void* self)
{
    static_cast<Connection*>(self)->signal();
}

void PulseToneOutput::Connection::onTiming(pa_stream* /*stream*/, int success, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    connection->m_answered = success != 0;
    connection->signal();
}

// On the mainloop thread, which holds the lock while it runs this.
void PulseToneOutput::Connection::onIdle(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                                         const struct timeval* /*tv*/, void* self)
{
    auto* connection = static_cast<Connection*>(self);
    const PulseFunctions& pa = *connection->m_pa;
    if (connection->m_corked || connection->m_stream == nullptr ||
        pa.streamState(connection->m_stream) != PA_STREAM_READY) {
        return;
    }
    if (connection->m_mayBeQueued) {
        // The last tone may still play: a cork would cut it. By the next
        // time, it has had long enough.
        connection->m_mayBeQueued = false;
        pa.timerRestart(connection->m_context, connection->m_idleTimer,
                        pa.clockNow() + kIdleBeforeCorkUs);
        return;
    }
    pa_operation* cork = pa.streamCork(connection->m_stream, 1, nullptr, nullptr);
    if (cork != nullptr) {
        pa.operationUnref(cork);
        connection->m_corked = true;
        connection->m_lastToneEnd = -1;
        soundLog("corked after " + std::to_string(kIdleBeforeCork.count()) + " s without a tone");
    }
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
