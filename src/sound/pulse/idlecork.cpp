// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "idlecork.h"

#include "soundlog.h"

#include <string>

namespace diapason {

IdleCork::IdleCork(PulseSession& session, ToneTimeline& timeline)
    : m_session(session), m_timeline(timeline)
{
    m_session.setAlarmHandler([this] { onIdle(); });
}

bool IdleCork::toneAsked()
{
    m_session.disarmAlarm();
    if (m_corked) {
        if (!m_session.cork(false)) {
            return false;
        }
        m_corked = false;
        soundLog("uncorked");
    }
    return true;
}

void IdleCork::toneEnded() { m_session.armAlarm(kIdleBeforeCork); }

// On the mainloop thread, which holds the lock while it runs this.
void IdleCork::onIdle()
{
    if (m_corked || !m_session.streamReady()) {
        return;
    }
    if (m_timeline.mayBeQueued()) {
        // The last tone may still play: a cork would cut it. By the next
        // time, it has had long enough.
        m_timeline.queueSettled();
        m_session.armAlarm(kIdleBeforeCork);
        return;
    }
    if (m_session.cork(true)) {
        m_corked = true;
        m_timeline.forget();
        soundLog("corked after " + std::to_string(kIdleBeforeCork.count()) + " s without a tone");
    }
}

} // namespace diapason
