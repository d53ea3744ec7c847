// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settlingannouncer.h"

namespace diapason {

// Holds one result in a single slot until the timer fires: announce() overwrites it and restarts
// the wait, withdraw() empties it, settled() passes it on.
SettlingAnnouncer::SettlingAnnouncer(Announcer& announcer, SettleTimer& timer)
    : m_announcer(announcer), m_timer(timer)
{
}

void SettlingAnnouncer::announce(const Text& text)
{
    m_waiting = text;
    m_timer.restart();
}

void SettlingAnnouncer::withdraw()
{
    if (m_waiting) {
        m_waiting.reset();
        m_timer.stop();
    }
}

void SettlingAnnouncer::settled()
{
    if (!m_waiting) {
        return;
    }
    const Text text = *m_waiting;
    // Emptied before the call, so that a result announced during it is kept.
    m_waiting.reset();
    m_announcer.announce(text);
}

} // namespace diapason
