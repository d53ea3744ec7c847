// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "openingplace.h"

#include <algorithm>

namespace diapason {

ScreenPoint openingCorner(int width, int height, const ScreenRect& area,
                          const std::optional<ScreenRect>& newest, int step)
{
    if (!newest) {
        return {area.left + (area.right - area.left - width) / 2,
                area.top + (area.bottom - area.top - height) / 2};
    }
    // The top-left corner wins where the window is larger than the area: its
    // title bar stays on the screen, where it can be moved from.
    const auto within = [](int at, int size, int first, int last) {
        return std::max(first, std::min(at, last - size));
    };
    return {within(newest->left + step, width, area.left, area.right),
            within(newest->top + step, height, area.top, area.bottom)};
}

} // namespace diapason
