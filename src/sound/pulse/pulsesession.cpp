// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pulsesession.h"

#include "pulselibrary.h"
#include "soundlog.h"
#include "tonesynth.h"

#include <pulse/timeval.h>

namespace diapason {

namespace {

constexpr auto kFrameBytes = static_cast<std::int64_t>(sizeof(std::int16_t));

// How far ahead the sink renders, hence how soon the first sample is heard
// and how close to the last one a call returns; the writer queues well past
// it. Playback starts as soon as a couple of milliseconds are there.
constexpr int kTargetLengthMs = 10;
constexpr int kPrebufferMs = 2;

// While a loop plays, the queue is always long (a piece is written with its
// carrying on at once), and the server need not ask for more every 2.5 ms as
// it does at a tone's latency: it asks every kLoopRequestMs, each request a
// wakeup of the mainloop's thread that the loop never answers. The target
// length keeps the sink rendering some 10 ms ahead as before (PulseAudio
// keeps (tlength - 2 minreq) / 2 in the sink; PipeWire's graph stays at the
// quantum it ran at), so that a join lands where it did.
constexpr int kLoopRequestMs = 250;
constexpr int kLoopTargetLengthMs = 2 * kLoopRequestMs + 20;

// Who the stream is, for the desktop's volume control. The role: a tone is a
// note the user asked to hear, played at the music's volume; "event" would
// class it with notification sounds, which desktops turn down or off.
constexpr const char* kApplicationName = "Diapason";
constexpr const char* kApplicationId = DIAPASON_APP_ID;
constexpr const char* kStreamName = "Note";
constexpr const char* kMediaRole = "music";

std::uint32_t bytesFor(int ms)
{
    return static_cast<std::uint32_t>(toneFrameCount(ms) * kFrameBytes);
}

pa_buffer_attr bufferAttributes(bool looping)
{
    return {.maxlength = static_cast<std::uint32_t>(-1),
            .tlength = bytesFor(looping ? kLoopTargetLengthMs : kTargetLengthMs),
            .prebuf = bytesFor(kPrebufferMs),
            .minreq = looping ? bytesFor(kLoopRequestMs) : static_cast<std::uint32_t>(-1),
            .fragsize = static_cast<std::uint32_t>(-1)};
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

PulseSession::PulseSession(std::string library) : m_library(std::move(library)) {}

PulseSession::~PulseSession()
{
    if (m_loop == nullptr) {
        return;
    }
    {
        const Lock lock(*this);
        drop({});
    }
    m_pa->mainloopStop(m_loop);
    m_pa->mainloopFree(m_loop);
}

PulseSession::Lock::Lock(PulseSession& session) : m_session(session)
{
    m_session.m_pa->mainloopLock(m_session.m_loop);
}

PulseSession::Lock::~Lock() { m_session.m_pa->mainloopUnlock(m_session.m_loop); }

PulseSession::Unlock::Unlock(PulseSession& session) : m_session(session)
{
    m_session.m_pa->mainloopUnlock(m_session.m_loop);
}

PulseSession::Unlock::~Unlock() { m_session.m_pa->mainloopLock(m_session.m_loop); }

bool PulseSession::startLoop()
{
    if (m_pa == nullptr) {
        std::string whyNot;
        m_pa = loadPulseFunctions(m_library, &whyNot);
        if (m_pa == nullptr) {
            if (!m_libraryMissing) {
                soundLog("libpulse missing, tones are silent: " + whyNot);
                m_libraryMissing = true;
            }
            return false;
        }
        if (m_libraryMissing) {
            soundLog("libpulse found: " + m_library);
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

bool PulseSession::connect(Clock::time_point deadline)
{
    if (!ensureContext(deadline)) {
        drop({});
        return false;
    }
    if (!ensureStream(deadline)) {
        drop("the stream was not ready within " + std::to_string(kConnectBudget.count()) +
             " ms of the tone's start, connecting included");
        return false;
    }
    return true;
}

bool PulseSession::ensureContext(Clock::time_point deadline)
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
    m_pa->contextOnState(m_context, &PulseSession::onContextState, this);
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
    if (pa_operation* info =
            m_pa->contextServerInfo(m_context, &PulseSession::onServerInfo, this)) {
        m_pa->operationUnref(info);
    }
    return true;
}

bool PulseSession::ensureStream(Clock::time_point deadline)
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
    m_pa->streamOnState(m_stream, &PulseSession::onStreamState, this);
    const pa_buffer_attr attributes = bufferAttributes(false);
    m_looping = false;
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

bool PulseSession::answers(Clock::time_point deadline)
{
    m_answered = false;
    pa_operation* timing = m_pa->streamUpdateTiming(m_stream, &PulseSession::onTiming, this);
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

std::optional<StreamIndices> PulseSession::indices() const
{
    const pa_timing_info* timing = m_pa->streamTiming(m_stream);
    if (timing == nullptr || timing->write_index_corrupt != 0 || timing->read_index_corrupt != 0) {
        return std::nullopt;
    }
    return StreamIndices{.write = timing->write_index / kFrameBytes,
                         .read = timing->read_index / kFrameBytes};
}

bool PulseSession::sleepUntil(Clock::time_point deadline)
{
    waitFor([this] { return broken(); }, deadline);
    return !broken();
}

bool PulseSession::sleepUntil(Clock::time_point deadline, const std::atomic<bool>& stop)
{
    waitFor([this, &stop] { return broken() || stop.load(); }, deadline);
    return !broken();
}

bool PulseSession::write(std::span<const std::int16_t> frames, std::int64_t offsetFrames, Seek seek)
{
    const pa_seek_mode_t mode = seek == Seek::OnRead ? PA_SEEK_RELATIVE_ON_READ
                                : seek == Seek::At   ? PA_SEEK_ABSOLUTE
                                                     : PA_SEEK_RELATIVE;
    return m_pa->streamWrite(m_stream, frames.data(), frames.size() * sizeof(std::int16_t), nullptr,
                             offsetFrames * kFrameBytes, mode) >= 0;
}

bool PulseSession::cork(bool corked)
{
    pa_operation* operation = m_pa->streamCork(m_stream, corked ? 1 : 0, nullptr, nullptr);
    if (operation == nullptr) {
        return false;
    }
    m_pa->operationUnref(operation);
    return true;
}

bool PulseSession::setLooping(bool looping)
{
    if (looping == m_looping) {
        return true;
    }
    const pa_buffer_attr attributes = bufferAttributes(looping);
    pa_operation* operation =
        m_pa->streamSetBufferAttributes(m_stream, &attributes, nullptr, nullptr);
    if (operation == nullptr) {
        return false;
    }
    m_pa->operationUnref(operation);
    m_looping = looping;
    return true;
}

bool PulseSession::streamReady() const
{
    return m_stream != nullptr && m_pa->streamState(m_stream) == PA_STREAM_READY;
}

void PulseSession::armAlarm(std::chrono::microseconds fromNow)
{
    const pa_usec_t at = m_pa->clockNow() + static_cast<pa_usec_t>(fromNow.count());
    if (m_alarm == nullptr) {
        m_alarm = m_pa->timerNew(m_context, at, &PulseSession::onAlarm, this);
    } else {
        m_pa->timerRestart(m_context, m_alarm, at);
    }
}

void PulseSession::disarmAlarm()
{
    if (m_alarm != nullptr) {
        m_pa->timerRestart(m_context, m_alarm, PA_USEC_INVALID);
    }
}

bool PulseSession::broken() const
{
    return !PA_CONTEXT_IS_GOOD(m_pa->contextState(m_context)) ||
           (m_stream != nullptr && !PA_STREAM_IS_GOOD(m_pa->streamState(m_stream)));
}

std::string PulseSession::failure(std::chrono::milliseconds waited) const
{
    return broken() ? std::string("the server closed it: ") +
                          m_pa->errorText(m_pa->contextError(m_context))
                    : "the server did not answer within the tone's time + " +
                          std::to_string(waited.count()) + " ms";
}

// Waits, the lock held, until done() holds or the deadline passes. The
// mainloop's own wait has no timeout, so a timer on the mainloop wakes us.
template <class Done>
bool PulseSession::waitFor(Done done, Clock::time_point deadline)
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
            timer = m_pa->timerNew(m_context, at, &PulseSession::onTimer, this);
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

void PulseSession::drop(const std::string& why)
{
    if (!why.empty() && m_context != nullptr) {
        soundLog("connection lost: " + why);
    }
    if (m_dropHandler) {
        m_dropHandler();
    }
    if (m_alarm != nullptr) {
        pa_mainloop_api* api = m_pa->mainloopApi(m_loop);
        api->time_free(m_alarm);
        m_alarm = nullptr;
    }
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

void PulseSession::signal() const { m_pa->mainloopSignal(m_loop, 0); }

void PulseSession::onContextState(pa_context* /*context*/, void* self)
{
    static_cast<PulseSession*>(self)->signal();
}

void PulseSession::onServerInfo(pa_context* /*context*/, const pa_server_info* info, void* /*self*/)
{
    if (info != nullptr) {
        soundLog(std::string("connected to ") + (info->server_name ? info->server_name : "?") +
                 " " + (info->server_version ? info->server_version : "?"));
    }
}

void PulseSession::onStreamState(pa_stream* /*stream*/, void* self)
{
    static_cast<PulseSession*>(self)->signal();
}

void PulseSession::onTimer(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                           const struct timeval* /*tv*/, void* self)
{
    static_cast<PulseSession*>(self)->signal();
}

void PulseSession::onTiming(pa_stream* /*stream*/, int success, void* self)
{
    auto* session = static_cast<PulseSession*>(self);
    session->m_answered = success != 0;
    session->signal();
}

// On the mainloop thread, which holds the lock while it runs this.
void PulseSession::onAlarm(pa_mainloop_api* /*api*/, pa_time_event* /*event*/,
                           const struct timeval* /*tv*/, void* self)
{
    auto* session = static_cast<PulseSession*>(self);
    if (session->m_alarmHandler) {
        session->m_alarmHandler();
    }
}

} // namespace diapason
