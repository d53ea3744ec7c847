// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A tone holds its caller for the tone's length. A window's thread that
// must go on answering a screen reader meanwhile hands each call to a thread
// of its own and waits in a step of its own: each window says what that
// step answers (answeringtone.h, winansweringtone.h).

#include "services.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace diapason {

// Whether the call has returned, waiting up to the interval for it.
using CallReturned = std::function<bool(std::chrono::milliseconds)>;

// The calls of a tone output made on a thread of its own, always the same
// one, one call at a time and in order; the caller's thread waits in
// serveWhileCalled() until the call has returned, and a failure of the call
// reaches the caller as if it had made the call itself.
class ThreadedToneOutput : public ToneOutput
{
public:
    explicit ThreadedToneOutput(ToneOutput& tone);
    ~ThreadedToneOutput() override;
    ThreadedToneOutput(const ThreadedToneOutput&) = delete;
    ThreadedToneOutput& operator=(const ThreadedToneOutput&) = delete;

    void play(std::int32_t frequencyHz, std::int32_t durationMs) final;
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) final;
    void endLoop() final;
    void setTimbre(Timbre timbre) final;

protected:
    // On the caller's thread while the call runs: returns once `returned`
    // has said so.
    virtual void serveWhileCalled(const CallReturned& returned) = 0;
    // On the output's thread as a call returns, `returned` already true:
    // for a caller that waits on something else than `returned`'s interval.
    virtual void callReturned() {}

private:
    void run(std::function<void()> call);
    void serve();

    ToneOutput& m_tone;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_call;
    bool m_returned = false;
    bool m_quit = false;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace diapason
