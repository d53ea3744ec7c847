// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace diapason {

// The signals that ask a program to end, SIGTERM (a session or a service
// manager), SIGHUP (a logout, the terminal gone) and SIGINT (Ctrl+C in the
// terminal that started it), end the window as a close does: the loop fades
// out instead of being cut where it stands.
//
// The handler only writes the signal's number into a pipe; the pipe's
// notifier, on the window's thread, calls `end`, which closes the window as
// the user's close does, after the tone that sounds. Once the program has torn
// everything down, exitStatus() has it die of that signal. A thread that
// never comes back to its event loop is SignalDeadline's (signaldeadline.h).
//
// A signal ignored when the program started (nohup, a shell's background job)
// stays ignored, as whoever started it asked. One instance at a time, on the
// window's thread.
class SignalExit final : public QObject
{
public:
    explicit SignalExit(std::function<void()> end, QObject* parent = nullptr);
    SignalExit(const SignalExit&) = delete;
    SignalExit& operator=(const SignalExit&) = delete;
    // The default actions come back.
    ~SignalExit() override;

    // The first signal that came, or 0; one that came after the event loop
    // had ended (while the loop's fade-out played) counts too.
    int caught();

private:
    // Whether a signal came since the last read.
    bool readSignals();

    std::function<void()> m_end;
    QSocketNotifier* m_notifier = nullptr;
    int m_caught = 0;
};

// With no signal caught, `status`. After one: the program ends killed by
// that signal, its default action restored, so that a shell or a service
// manager sees the end it asked for (a script's loop stops at Ctrl+C only
// when its command died of SIGINT; an exit(130) would look like a command
// that handled it and went on). Called last, once everything is torn down.
int exitStatus(int caught, int status);

} // namespace diapason
