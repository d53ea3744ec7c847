// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signaldeadline.h"

#include "signalexit.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <semaphore.h>
#include <unistd.h>
#include <utility>

namespace diapason {

namespace {

// Posted by the handler at each signal and by the destructor; a semaphore,
// since sem_post is one of the few calls a handler may make. Made once and
// kept: a handler on another thread may still be posting as the instance goes.
sem_t g_wake;
std::atomic<bool> g_wakeMade{false};
std::atomic<bool> g_live{false};
std::atomic<int> g_signal{0};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the handler's atomics must not take a lock");

timespec monotonicIn(std::chrono::milliseconds wait)
{
    constexpr long long kSecond = 1'000'000'000;
    timespec at = {};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    const long long nanoseconds = std::chrono::nanoseconds(wait).count() + at.tv_nsec;
    at.tv_sec += static_cast<time_t>(nanoseconds / kSecond);
    at.tv_nsec = static_cast<long>(nanoseconds % kSecond);
    return at;
}

// Dies of the signal; _exit with the shell's figure where it cannot.
[[noreturn]] void dieOf(int signal) { ::_exit(exitStatus(signal, 0)); }

} // namespace

void startSignalDeadline(int signal) noexcept
{
    if (!g_live.load()) {
        return;
    }
    int none = 0;
    g_signal.compare_exchange_strong(none, signal);
    ::sem_post(&g_wake);
}

SignalDeadline::SignalDeadline(EndSound endSound) : m_endSound(std::move(endSound))
{
    if (!g_wakeMade.exchange(true)) {
        ::sem_init(&g_wake, 0, 0);
    }
    // The thread waits for the handler, whichever thread runs it: it never
    // runs one itself.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before);
    m_thread = std::thread([this] { run(); });
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    g_live.store(true);
}

SignalDeadline::~SignalDeadline()
{
    g_live.store(false);
    m_quit.store(true);
    ::sem_post(&g_wake);
    m_thread.join();
}

void SignalDeadline::run()
{
    while (g_signal.load() == 0) {
        if (::sem_wait(&g_wake) != 0 && errno != EINTR) {
            return; // no wait, no deadline: the window's end alone
        }
        if (m_quit.load() && g_signal.load() == 0) {
            return;
        }
    }
    const int signal = g_signal.load();
    // More signals post too: the deadline stays the first one's.
    const timespec due = monotonicIn(kWindowsTurn);
    while (!m_quit.load()) {
        if (::sem_clockwait(&g_wake, CLOCK_MONOTONIC, &due) != 0 && errno != EINTR) {
            break; // the window's turn is over
        }
    }
    if (!m_quit.load() && m_endSound) {
        m_endSound(std::chrono::steady_clock::now() + kSoundsTurn);
    }
    dieOf(signal);
}

} // namespace diapason
