// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowplacing.h"

#include "mainwindow.h"
#include "openingplace.h"

#include <algorithm>

namespace diapason {

namespace {

// The order in which the main windows opened, kept on each window where
// every process reads it: the Z order says which was used last, not which
// opened last.
const wchar_t kOpeningProperty[] = L"DiapasonOpening";

struct Newest
{
    HWND self;
    HWND window = nullptr;
    UINT_PTR order = 0;
    // The order of the last one opened, shown or not.
    UINT_PTR last = 0;
};

BOOL CALLBACK findNewest(HWND candidate, LPARAM data)
{
    auto& newest = *reinterpret_cast<Newest*>(data);
    wchar_t className[32] = {};
    if (candidate == newest.self || GetClassNameW(candidate, className, 32) == 0 ||
        lstrcmpW(className, kMainWindowClass) != 0) {
        return TRUE;
    }
    const auto order = reinterpret_cast<UINT_PTR>(GetPropW(candidate, kOpeningProperty));
    newest.last = std::max(newest.last, order);
    // A minimised window has no place on the screen to cascade from.
    if (!IsWindowVisible(candidate) || IsIconic(candidate)) {
        return TRUE;
    }
    if (newest.window == nullptr || order > newest.order) {
        newest.window = candidate;
        newest.order = order;
    }
    return TRUE;
}

RECT workArea(HMONITOR monitor)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    return info.rcWork;
}

ScreenRect screenRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

} // namespace

POINT openingPlace(HWND window, int width, int height, UINT dpi)
{
    Newest newest{window};
    EnumWindows(findNewest, reinterpret_cast<LPARAM>(&newest));
    SetPropW(window, kOpeningProperty, reinterpret_cast<HANDLE>(newest.last + 1));

    RECT newestPlace = {};
    const bool cascades = newest.window != nullptr && GetWindowRect(newest.window, &newestPlace);
    const RECT area =
        workArea(MonitorFromWindow(cascades ? newest.window : window, MONITOR_DEFAULTTOPRIMARY));
    // A title bar's height with the frame above it: the newest window's
    // title stays in sight above this one.
    const int step = GetSystemMetricsForDpi(SM_CYCAPTION, dpi) +
                     GetSystemMetricsForDpi(SM_CYSIZEFRAME, dpi) +
                     GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
    const ScreenPoint corner =
        openingCorner(width, height, screenRect(area),
                      cascades ? std::optional(screenRect(newestPlace)) : std::nullopt, step);
    return {corner.x, corner.y};
}

void forgetOpening(HWND window) { RemovePropW(window, kOpeningProperty); }

} // namespace diapason
