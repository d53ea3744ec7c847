// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the main window opens: the first one centred on its screen's work
// area, each next one below and right of the newest one open, by a title
// bar's height, as Windows cascades its windows, and never out of that work
// area.

#include <windows.h>

namespace diapason {

// The top-left corner of a window of `width` by `height` that cascades by
// `step` from `newest` (a window's rectangle), moved back into `area` where
// it would leave it.
POINT cascadedFrom(const RECT& newest, int width, int height, int step, const RECT& area);

// The top-left corner for `window` (not shown yet) at that size and dpi,
// from the other main windows open, every process's; `window` is counted
// among them from then on, as the newest.
POINT openingPlace(HWND window, int width, int height, UINT dpi);

// What openingPlace kept on `window`, taken off before it goes.
void forgetOpening(HWND window);

} // namespace diapason
