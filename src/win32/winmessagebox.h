// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <windows.h>

namespace diapason {

// "Nombre erroné" in a modal box of the program's own, titled "Diapason",
// with one OK button and no icon in it (the program's own in its title bar). MessageBox would sound
// the system's default beep even without an icon; a dialog of our own makes no sound.
class WinMessageBox final : public MessageDialog
{
public:
    WinMessageBox(HINSTANCE instance, HWND owner) : m_instance(instance), m_owner(owner) {}
    void showMessage(const Text& text) override;

private:
    HINSTANCE m_instance;
    HWND m_owner;
};

} // namespace diapason
