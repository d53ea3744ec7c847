// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <windows.h>

namespace diapason {

// Holds an edit control to design::kBoxMaxLength UTF-16 units however text
// comes: EM_SETLIMITTEXT bounds only what the user types and pastes, so a
// WM_SETTEXT (a screen reader's, or the program's own SetWindowText) is cut
// there too, before any other subclass of the control sees it, and never
// inside a surrogate pair.
void limitBoxText(HWND box);

} // namespace diapason
