// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <windows.h>

namespace diapason {

// Tells the screen reader through a live region, Windows' way for a result
// that appears away from the focus: a control of its own, marked polite,
// whose text is the result alone, and a live-region change raised on it
// once the text is there. The screen reader speaks the control's name,
// which for a static control is its text, and the focus stays where it is.
//
// The control is shown, for a hidden window is left out of what a screen
// reader sees, but it has no size: it paints nothing, takes no click, and,
// neither a Tab stop nor in a group of the window's, no key brings the focus
// to it. Its id is kLiveRegionId (mainwindow.h), past the design's own.
class WinAnnouncer final : public Announcer
{
public:
    WinAnnouncer(HINSTANCE instance, HWND window);
    void announce(const Text& text) override;

private:
    HWND m_region;
};

} // namespace diapason
