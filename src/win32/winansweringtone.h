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
// before. What a message sent meanwhile would do to the window waits too,
// and its sender with it (HeldMessages): no handler runs during a tone.

#include "tonethread.h"

#include <deque>
#include <optional>
#include <string>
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

// Inside a message held during a tone: goes on answering the messages sent
// to this thread until the tone waited for has ended, so that the held
// message's sender has its answer then, as the action it asked for is taken.
void answerUntilToneEnds();

// What the window does with a message sent to it while it waits for a
// tone: answers it now, as at any other time, or holds it and takes it once
// the tone has ended, as if it had come then; its sender has its answer
// (0) at the tone's end.
//
// Both hold input sent rather than typed (keys, clicks, a menu, a system
// command: a timbre's choice, a close, a move, whose own loops would take
// the queued input). The main window also holds whatever would run the
// window's logic (a control's notification, a tick, a close). A control also
// holds what acts on it (a press, a check, a text written or pasted): its
// state changes only when the window's logic hears of it, as it always
// has. Everything else, a question or the painting, is answered.
enum class DuringTone { Answer, Hold };
DuringTone windowDuringTone(UINT message, WPARAM wParam);
DuringTone controlDuringTone(UINT message);

// The messages held during a tone, taken in the order they came: each one
// held posts `take` to the window, whose procedure then calls takeOne(), so
// that they come after what was posted before them and before anything
// posted after, input, ticks and paint included. The texts they carry are
// copied as they are held.
class HeldMessages
{
public:
    HeldMessages(HWND window, UINT take) : m_window(window), m_take(take) {}

    void hold(HWND to, UINT message, WPARAM wParam, LPARAM lParam);
    // The oldest held message sent to its window, now; nothing when its
    // window is gone.
    void takeOne();

private:
    struct Held
    {
        HWND to;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::optional<std::wstring> text;
    };

    HWND m_window;
    UINT m_take;
    std::deque<Held> m_held;
};

} // namespace diapason
