// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A tone holds the window's thread for its whole length: that paces the loop,
// and nothing the user does runs in the middle of a tone. A screen reader
// cannot wait that long for an answer. So while a tone sounds, the window's
// thread answers only what other programs send it (WM_GETOBJECT, WM_GETTEXT,
// BM_GETCHECK, EM_GETSEL...), which the controls' and the window's own
// procedures answer; the user's input, timers, paint and everything else
// posted stay queued, in their order, until the tone's end, as they did
// before. What a message sent meanwhile would have the window's logic do
// waits too (mainwindow.cpp re-posts it): no handler runs during a tone.

#include "tonethread.h"

#include <windows.h>

namespace diapason {

// The tone output of the window: each call is made by the output it wraps,
// on a thread of its own, while the window's thread answers the messages
// sent to it until the call returns. Built on the window's thread.
class WinAnsweringTone final : public ThreadedToneOutput
{
public:
    explicit WinAnsweringTone(ToneOutput& tone);
    ~WinAnsweringTone() override;
    WinAnsweringTone(const WinAnsweringTone&) = delete;
    WinAnsweringTone& operator=(const WinAnsweringTone&) = delete;

private:
    void serveWhileCalled(const CallReturned& returned) override;
    void callReturned() override;

    HANDLE m_returned;
};

// Whether this thread is waiting for a tone, answering sent messages only.
bool waitingForTone();

// What the window does with a message sent to its procedure while it waits
// for a tone: answers it now, as at any other time, or holds it (answered 0
// at once) and takes it once the tone has ended. Held is whatever would run
// the window's logic (a control's notification, a tick, a close), a timbre's
// choice, or a menu or a move whose own loop would take the queued input.
enum class DuringTone { Answer, Hold };
DuringTone duringTone(UINT message, WPARAM wParam);

} // namespace diapason
