// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winannouncer.h"

#include "accessiblenames.h"
#include "mainwindow.h"
#include "wintext.h"

#include <string>

namespace diapason {

WinAnnouncer::WinAnnouncer(HINSTANCE instance, HWND window)
    : m_region(CreateWindowExW(
          0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
          window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLiveRegionId)), instance, nullptr))
{
    if (m_region != nullptr) {
        markLiveRegion(m_region);
    }
}

void WinAnnouncer::announce(const Text& text)
{
    if (m_region == nullptr) {
        return;
    }
    // The text first: the screen reader asks for the name once it has the
    // event. The same result again is told again: the user asked for it
    // again.
    const std::wstring wide = toWide(text);
    SetWindowTextW(m_region, wide.c_str());
    NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, m_region, OBJID_CLIENT, CHILDID_SELF);
}

} // namespace diapason
