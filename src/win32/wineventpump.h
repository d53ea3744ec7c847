// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <windows.h>

namespace diapason {

class WinEventPump final : public EventPump
{
public:
    explicit WinEventPump(HWND window) : m_window(window) {}
    bool processPendingEvents() override;
    // WM_DESTROY has come.
    void setClosed() { m_closed = true; }

private:
    HWND m_window;
    bool m_closed = false;
};

// What the main message loop and the pending-events step both do with one
// message: the dialog keys (Tab, arrows, Space) first.
void dispatchWindowMessage(HWND window, MSG& message);

} // namespace diapason
