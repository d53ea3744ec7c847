// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

namespace diapason {

// Tells the screen reader through a change of the focused control's
// accessible description: a screen reader speaks the new description of the
// object it is on (Orca presents the event's text when the object is its
// locus of focus, and nothing else of the change), with no focus moved and
// no role or state read out around it. Qt 6.4 has no announcement event, and
// a live region is heard only in web content. The description itself stays
// as it was: only the event carries the text, so that asked again the
// control answers what it always does.
class FocusAnnouncer final : public Announcer
{
public:
    void announce(const Text& text) override;
};

} // namespace diapason
