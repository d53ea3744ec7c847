// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where a main window opens, the same rule for both windows: centred on its
// screen's work area when no other main window is open, else below and right
// of the newest one open, by a step of a title bar's height, as Windows
// cascades its windows, and moved back into that window's work area where it
// would leave it. The Qt window knows of no other (a window manager places
// windows beside the others on Linux, and Wayland lets no client place its
// own), so it always opens centred.

#include <optional>

namespace diapason {

// Screen pixels; right and bottom lie just outside, as Win32 counts them.
struct ScreenRect
{
    int left;
    int top;
    int right;
    int bottom;
};

struct ScreenPoint
{
    int x;
    int y;
};

// The top-left corner of a window of `width` by `height`: in `area`, the
// work area of the newest window's screen where there is one, else of the
// screen the window opens on.
ScreenPoint openingCorner(int width, int height, const ScreenRect& area,
                          const std::optional<ScreenRect>& newest, int step);

} // namespace diapason
