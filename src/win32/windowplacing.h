// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the main window opens, by openingCorner's rule (openingplace.h),
// from the main windows that every process has open.

#include <windows.h>

namespace diapason {

// The top-left corner for `window` (not shown yet) at that size and dpi,
// from the other main windows open, every process's; `window` is counted
// among them from then on, as the newest.
POINT openingPlace(HWND window, int width, int height, UINT dpi);

// What openingPlace kept on `window`, taken off before it goes.
void forgetOpening(HWND window);

} // namespace diapason
