// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonethread.h"

namespace diapason {

// m_thread is the last member declared, so the mutex, condition and flags that serve() uses exist
// before the thread starts.
ThreadedToneOutput::ThreadedToneOutput(ToneOutput& tone)
    : m_tone(tone), m_thread([this] { serve(); })
{
}

ThreadedToneOutput::~ThreadedToneOutput()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    // A tone still sounding is not cut short: serve() sees m_quit only once its current call has
    // returned, and the join waits for that.
    m_changed.notify_all();
    m_thread.join();
}

void ThreadedToneOutput::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    run([this, frequencyHz, durationMs] { m_tone.play(frequencyHz, durationMs); });
}

void ThreadedToneOutput::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    run([this, frequencyHz, durationMs] { m_tone.playLoopPiece(frequencyHz, durationMs); });
}

void ThreadedToneOutput::endLoop()
{
    run([this] { m_tone.endLoop(); });
}

void ThreadedToneOutput::setTimbre(Timbre timbre)
{
    run([this, timbre] { m_tone.setTimbre(timbre); });
}

void ThreadedToneOutput::run(std::function<void()> call)
{
    {
        const std::lock_guard lock(m_mutex);
        m_call = std::move(call);
        // Cleared together with storing the call; otherwise the true left by the previous call
        // would end the wait at once.
        m_returned = false;
        m_failure = nullptr;
    }
    m_changed.notify_all();
    const CallReturned returned = [this](std::chrono::milliseconds interval) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, interval, [this] { return m_returned; });
    };
    serveWhileCalled(returned);
    std::exception_ptr failure;
    {
        const std::lock_guard lock(m_mutex);
        failure = m_failure;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ThreadedToneOutput::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_call; });
        if (m_quit) {
            return;
        }
        std::function<void()> call = std::move(m_call);
        // A moved-from std::function may still hold a target, and the wait above would then run
        // the same call twice.
        m_call = nullptr;
        // Unlocked for the length of the call, so that the caller's `returned` can take the mutex
        // and time out between its steps.
        lock.unlock();
        std::exception_ptr failure;
        try {
            call();
        } catch (...) {
            // An exception leaving the thread's function would terminate the program; run()
            // rethrows it on the caller's thread.
            failure = std::current_exception();
        }
        lock.lock();
        m_failure = failure;
        m_returned = true;
        // Under the lock: the caller, which takes it to see the return, may
        // go and take this output with it as soon as it has seen it.
        callReturned();
        m_changed.notify_all();
    }
}

} // namespace diapason
