// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The platform facilities of core and app, on the Windows API: the locale's
// numbers, the message box, the pending-events step and the loop's timer.

#include "services.h"

#include <optional>
#include <string>
#include <windows.h>

namespace diapason {

// A frequency text as a number of the user's locale: an optional minus sign,
// digits, and the locale's decimal separator with more digits; a fraction
// rounds to the nearest whole number, halves to even.
class WinNumbers final : public NumberConversion
{
public:
    WinNumbers();
    explicit WinNumbers(std::wstring decimalSeparator);
    std::optional<std::int32_t> toInt32(const Text& text) const override;

private:
    std::u32string m_separator;
};

// "Nombre erroné" in a modal box of the program's own, titled "Diapason",
// with one OK button and no icon. MessageBox would sound the system's
// default beep even without an icon; a dialog of our own makes no sound.
class WinMessageBox final : public MessageDialog
{
public:
    WinMessageBox(HINSTANCE instance, HWND owner) : m_instance(instance), m_owner(owner) {}
    void showMessage(const Text& text) override;

private:
    HINSTANCE m_instance;
    HWND m_owner;
};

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

class WinLoopTimer final : public LoopTimer
{
public:
    WinLoopTimer(HWND window, UINT_PTR id, UINT intervalMs)
        : m_window(window), m_id(id), m_intervalMs(intervalMs)
    {
    }
    // SetTimer on a running timer would start its interval again and put
    // off a tick that is due. The first tick is posted at once; one posted
    // before a stop may still come, which running() tells apart.
    void start() override;
    void stop() override;
    bool running() const { return m_running; }

private:
    HWND m_window;
    UINT_PTR m_id;
    UINT m_intervalMs;
    bool m_running = false;
};

// What the main message loop and the pending-events step both do with one
// message: the dialog keys (Tab, arrows, Space) first.
void dispatchWindowMessage(HWND window, MSG& message);

} // namespace diapason
