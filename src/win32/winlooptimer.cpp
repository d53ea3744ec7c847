// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winlooptimer.h"

namespace diapason {

void WinLoopTimer::start()
{
    if (SetTimer(m_window, m_id, m_intervalMs, nullptr) != 0) {
        // The first tick at once, not an interval later; the ticks after it
        // keep SetTimer's pace.
        PostMessageW(m_window, WM_TIMER, m_id, 0);
    }
}

void WinLoopTimer::stop() { KillTimer(m_window, m_id); }

} // namespace diapason
