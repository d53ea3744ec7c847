// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The stream corked once no tone has been asked for a while, so that the
// server may suspend the device and stop waking up for a stream at low
// latency.

#include "pulsesession.h"
#include "tonetimeline.h"

#include <chrono>

namespace diapason {

class IdleCork
{
public:
    // Not at once after a tone: a call returns when the sink has taken the
    // last samples, not when they are heard, and a cork would cut them off.
    // The loop's pieces follow each other far quicker than this.
    static constexpr std::chrono::seconds kIdleBeforeCork{2};

    IdleCork(PulseSession& session, ToneTimeline& timeline);

    // Before a tone's samples; false when the stream would not uncork.
    bool toneAsked();
    // Once the call returns: the idle time starts.
    void toneEnded();
    // The connection went, and the stream's cork with it.
    void forget() { m_corked = false; }

private:
    void onIdle();

    PulseSession& m_session;
    ToneTimeline& m_timeline;
    bool m_corked = false;
};

} // namespace diapason
