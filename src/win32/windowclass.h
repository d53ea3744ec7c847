// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <windows.h>

namespace diapason {

// The main window's class, kMainWindowClass, with the program's icon at the
// system's two sizes; false when Windows would not register it.
bool registerMainWindowClass(HINSTANCE instance, WNDPROC procedure);

} // namespace diapason
