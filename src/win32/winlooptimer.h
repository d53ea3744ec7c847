// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <windows.h>

namespace diapason {

// Timer1 on SetTimer, under LoopTimer's contract: the window's logic starts
// it only while it sleeps (SetTimer on a running timer would start its
// interval again and put off a tick that is due).
class WinLoopTimer final : public LoopTimer
{
public:
    WinLoopTimer(HWND window, UINT_PTR id, UINT intervalMs)
        : m_window(window), m_id(id), m_intervalMs(intervalMs)
    {
    }
    // The first tick is posted at once; one posted before a stop may still
    // come, which the logic drops.
    void start() override;
    void stop() override;

private:
    HWND m_window;
    UINT_PTR m_id;
    UINT m_intervalMs;
};

// A result's settle (settlingannouncer.h) on SetTimer: a restart sets the
// timer anew, which waits the whole time again; the window kills it at its
// first WM_TIMER, which makes it single-shot.
class WinSettleTimer final : public SettleTimer
{
public:
    WinSettleTimer(HWND window, UINT_PTR id, UINT waitMs)
        : m_window(window), m_id(id), m_waitMs(waitMs)
    {
    }
    void restart() override { SetTimer(m_window, m_id, m_waitMs, nullptr); }
    void stop() override { KillTimer(m_window, m_id); }

private:
    HWND m_window;
    UINT_PTR m_id;
    UINT m_waitMs;
};

} // namespace diapason
