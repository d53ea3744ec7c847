// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowcalls.h"

#include <utility>

namespace diapason {

// Pairs each queued call with one posted message, under a mutex shared by the threads; calls made
// before attach get their messages there.
void WindowCalls::post(std::function<void()> call)
{
    const std::lock_guard lock(m_mutex);
    if (m_detached) {
        return;
    }
    m_calls.push_back(std::move(call));
    if (m_window != nullptr) {
        PostMessageW(m_window, m_message, 0, 0);
    }
}

void WindowCalls::attach(HWND window, UINT message)
{
    const std::lock_guard lock(m_mutex);
    m_window = window;
    m_message = message;
    for (std::size_t i = 0; i < m_calls.size(); ++i) {
        PostMessageW(m_window, m_message, 0, 0);
    }
}

void WindowCalls::detach()
{
    const std::lock_guard lock(m_mutex);
    m_detached = true;
    m_window = nullptr;
    m_calls.clear();
}

void WindowCalls::runOne()
{
    std::function<void()> call;
    {
        const std::lock_guard lock(m_mutex);
        // A message posted before detach emptied the queue may still arrive.
        if (m_calls.empty()) {
            return;
        }
        call = std::move(m_calls.front());
        m_calls.pop_front();
    }
    // Runs with the mutex released, so the call may itself post or detach without deadlock.
    call();
}

} // namespace diapason
