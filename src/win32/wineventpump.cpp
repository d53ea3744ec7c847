// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wineventpump.h"

#include <iterator>

namespace diapason {

void dispatchWindowMessage(HWND window, MSG& message)
{
    HWND const root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && root == window) {
        // Enter and Escape press no button: the dialog keys would press the
        // push button that has the focus for Enter.
        const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                         message.message == WM_CHAR;
        if (key && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
            return;
        }
        if (IsDialogMessageW(window, &message)) {
            return;
        }
    } else if (root != nullptr) {
        // The message box, when a tick's pending-events step runs inside
        // it: its keys are its own dialog's (Enter presses OK).
        wchar_t className[16] = {};
        GetClassNameW(root, className, static_cast<int>(std::size(className)));
        if (lstrcmpW(className, L"#32770") == 0 && IsDialogMessageW(root, &message)) {
            return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool WinEventPump::processPendingEvents()
{
    MSG message;
    while (!m_closed && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the main loop, which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            m_closed = true;
            break;
        }
        dispatchWindowMessage(m_window, message);
    }
    return !m_closed;
}

} // namespace diapason
