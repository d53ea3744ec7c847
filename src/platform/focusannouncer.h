// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace diapason {

// Tells the screen reader through a change of the focused control's
// accessible description: a screen reader speaks the new description of the
// object it is on (Orca presents the event's text when the object is its
// locus of focus, and nothing else of the change), with no focus moved and
// no role or state read out around it. Qt 6.4 has no announcement event, and
// a live region is heard only in web content. It goes with Qt 6.8, whose
// QAccessibleAnnouncementEvent tells a screen reader a text as it is.
//
// The control's description itself stays as it was, asked again it answers
// what it always does; but a screen reader keeps the event's text as the
// control's description. So once the focus has left the control, its own
// description is given back the same way, which a screen reader no longer
// on it does not speak.
class FocusAnnouncer final : public QObject, public Announcer
{
public:
    FocusAnnouncer();
    void announce(const Text& text) override;

private:
    void giveBack(QWidget* left);

    // The control a screen reader holds a result of as its description.
    QPointer<QWidget> m_told;
};

} // namespace diapason
