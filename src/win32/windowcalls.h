// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Calls made on the window's thread from its message loop, posted from any
// thread: the tone output's reports of each tone's end come this way
// (tonereports.h's PostToWindow). Each call is a message of its own posted
// to the window, so it comes after what was posted before it, as any
// message does, and also from a modal loop's (the message box's, a menu's).

#include <deque>
#include <functional>
#include <mutex>
#include <windows.h>

namespace diapason {

class WindowCalls
{
public:
    WindowCalls() = default;
    WindowCalls(const WindowCalls&) = delete;
    WindowCalls& operator=(const WindowCalls&) = delete;

    // From any thread. Kept until a window is attached.
    void post(std::function<void()> call);
    // On the window's thread: the calls go to `window` as `message` from now
    // on, those posted before included.
    void attach(HWND window, UINT message);
    // The window is going: calls waiting and calls posted from now on are
    // dropped.
    void detach();
    // The window procedure's answer to `message`: the oldest call, now.
    void runOne();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
    HWND m_window = nullptr;
    UINT m_message = 0;
    bool m_detached = false;
};

} // namespace diapason
