// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace diapason {

// The end a signal asks for (SignalExit), within a second whatever the
// window's thread is doing: held by a screen reader's question that spins
// it, blocked at the start in a file that never opens, or anything else
// that never gives it back to its event loop, the window cannot close.
//
// A thread of its own waits for the first signal SignalExit catches. The
// window then has kWindowsTurn to end the program as a close does; if the
// program still runs, `endSound` is given kSoundsTurn to end what sounds
// (the loop fading out) from this thread, and the program dies of the
// signal, as exitStatus() has it do.
//
// kWindowsTurn leaves the window's own end, after a loop piece that has a
// quarter of its second left when the signal comes, its whole piece; what
// is under way past it is ended by the sound's own turn, the piece whole
// when the end of it is near enough for a join (tonetimeline.h). One
// instance, for the program's whole run: it outlives the window and the
// toolkit, whose own ends may hang too.
class SignalDeadline final
{
public:
    static constexpr std::chrono::milliseconds kWindowsTurn{500};
    static constexpr std::chrono::milliseconds kSoundsTurn{400};

    using EndSound = std::function<void(std::chrono::steady_clock::time_point giveUpAt)>;

    explicit SignalDeadline(EndSound endSound);
    SignalDeadline(const SignalDeadline&) = delete;
    SignalDeadline& operator=(const SignalDeadline&) = delete;
    // Without a signal, the thread ends. After one, everything is torn down
    // by now: the program dies of it at once.
    ~SignalDeadline();

private:
    void run();

    EndSound m_endSound;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};

// From SignalExit's handler, async-signal-safe: the deadline starts at the
// first signal. Nothing without a SignalDeadline.
void startSignalDeadline(int signal) noexcept;

} // namespace diapason
