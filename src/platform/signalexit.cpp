// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "signalexit.h"

#include "signaldeadline.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace diapason {

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends: written by the handler, read by the window's thread.
int g_pipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for whatever the signal interrupted.
// A full pipe loses nothing that matters: the first signal is already there.
extern "C" void writeSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    // Whatever the window's thread is doing, the program ends by the deadline.
    startSignalDeadline(signal);
    errno = saved;
}

bool ignoredAtStart(int signal)
{
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

SignalExit::SignalExit(std::function<void()> end, QObject* parent)
    : QObject(parent), m_end(std::move(end))
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signals keep their default action.
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // A second signal while the window closes asks for what is under way.
        if (readSignals() && m_end) {
            m_end();
        }
    });
    for (const int signal : kEndSignals) {
        if (ignoredAtStart(signal)) {
            continue;
        }
        struct sigaction action = {};
        action.sa_handler = writeSignal;
        sigemptyset(&action.sa_mask);
        // The tone's waits go on where the signal found them.
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

SignalExit::~SignalExit()
{
    if (g_pipe[0] < 0) {
        return;
    }
    for (const int signal : kEndSignals) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == writeSignal) {
            ::signal(signal, SIG_DFL);
        }
    }
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool SignalExit::readSignals()
{
    if (g_pipe[0] < 0) {
        return false;
    }
    unsigned char byte = 0;
    bool came = false;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        if (m_caught == 0) {
            m_caught = byte;
        }
        came = true;
    }
    return came;
}

int SignalExit::caught()
{
    readSignals();
    return m_caught;
}

int exitStatus(int caught, int status)
{
    if (caught == 0) {
        return status;
    }
    ::signal(caught, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, caught);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(caught);
    // Only where the signal could not end the program: the shell's figure.
    return 128 + caught;
}

} // namespace diapason
