// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// One playback stream on the user's PulseAudio server, or PipeWire's: the
// library, the mainloop thread, the connection and the stream, each made when
// first needed and made again after a fault, with every wait bounded.

#include "tonetimeline.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_time_event;
struct pa_mainloop_api;
struct pa_server_info;
struct timeval;

namespace diapason {

struct PulseFunctions;

// Everything libpulse touches runs on its own mainloop thread, which never
// blocks: the sockets are non-blocking and name lookups asynchronous. The
// caller holds the mainloop's lock (a Lock) and waits on it with a timer of
// its own, so a frozen server costs a bounded wait and a dropped connection,
// never a stuck thread.
class PulseSession
{
public:
    using Clock = std::chrono::steady_clock;

    // A local server answers within a few milliseconds; one that has not by
    // then is frozen or unreachable, and the tone goes silent.
    static constexpr std::chrono::milliseconds kConnectBudget{150};

    explicit PulseSession(std::string library);
    ~PulseSession();
    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;

    // The library and the mainloop thread; false while the library is
    // missing. Called without the lock, before taking it.
    bool startLoop();

    class Lock
    {
    public:
        explicit Lock(PulseSession& session);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseSession& m_session;
    };

    // Gives the lock up for a while, with it held: for work that touches
    // nothing of libpulse's (making samples), during which the mainloop's
    // thread, woken by the last write, sends it rather than waiting for the
    // lock (a priority-inheriting mutex, whose waiter spins while its owner
    // runs).
    class Unlock
    {
    public:
        explicit Unlock(PulseSession& session);
        ~Unlock();
        Unlock(const Unlock&) = delete;
        Unlock& operator=(const Unlock&) = delete;

    private:
        PulseSession& m_session;
    };

    // Everything below with the lock held.

    // The connection and the stream, ready by the deadline or dropped.
    bool connect(Clock::time_point deadline);
    bool broken() const;
    // Whether the server answers a request for the stream's timing by the
    // deadline: a frozen one does not, one whose sink merely runs behind does.
    bool answers(Clock::time_point deadline);
    // The indices of the server's last answer; empty when it could not say.
    std::optional<StreamIndices> indices() const;
    // Waits until the deadline, or less when the connection breaks; false
    // then.
    bool sleepUntil(Clock::time_point deadline);
    // The same, and no longer once `stop` holds: set from another thread,
    // which then calls wake().
    bool sleepUntil(Clock::time_point deadline, const std::atomic<bool>& stop);
    // Ends the waits of whoever holds the lock now, to look at what they
    // wait for again.
    void wake() const { signal(); }

    enum class Seek {
        AfterLast, // at the write index
        OnRead,    // at the server's read index, when the write reaches it
        At         // at that index of the stream
    };
    bool write(std::span<const std::int16_t> frames, std::int64_t offsetFrames, Seek seek);
    // Needs no waiting for: the server takes a cork or an uncork in turn with
    // the samples.
    bool cork(bool corked);
    // A loop asks the server for data far less often than a tone, which
    // wants its first sample at once: see kLoopRequestMs. Not waited for
    // either.
    bool setLooping(bool looping);

    // One timer for the owner's own use, on the mainloop thread with the lock
    // held; re-armed by each call, gone with the connection.
    void setAlarmHandler(std::function<void()> handler) { m_alarmHandler = std::move(handler); }
    void armAlarm(std::chrono::microseconds fromNow);
    void disarmAlarm();
    bool streamReady() const;

    // Called whenever the connection goes, so that what was known of the
    // stream goes with it.
    void setDropHandler(std::function<void()> handler) { m_dropHandler = std::move(handler); }
    // `why` empty: nothing worth a line (a connection that never came up, the
    // program's end).
    void drop(const std::string& why);
    // Why the last tone failed, for the log: closed by the server, or silent.
    std::string failure(std::chrono::milliseconds waited) const;

private:
    bool ensureContext(Clock::time_point deadline);
    bool ensureStream(Clock::time_point deadline);
    template <class Done>
    bool waitFor(Done done, Clock::time_point deadline);
    void signal() const;

    static void onContextState(pa_context* context, void* self);
    static void onServerInfo(pa_context* context, const pa_server_info* info, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onTimer(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);
    static void onTiming(pa_stream* stream, int success, void* self);
    static void onAlarm(pa_mainloop_api* api, pa_time_event* event, const struct timeval* tv,
                        void* self);

    const std::string m_library;
    const PulseFunctions* m_pa = nullptr;
    bool m_libraryMissing = false;
    bool m_serverMissing = false;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    bool m_answered = false;
    bool m_looping = false;
    pa_time_event* m_alarm = nullptr;
    std::function<void()> m_alarmHandler;
    std::function<void()> m_dropHandler;
};

} // namespace diapason
