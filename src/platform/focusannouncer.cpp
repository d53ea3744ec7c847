// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "focusannouncer.h"

#include "qttext.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#include <QWidget>

namespace diapason {

namespace {

// Qt's bridge: its connection to the accessibility bus, and where it puts
// each accessible (by the accessible's unique id).
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kAccessiblePathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

} // namespace

void FocusAnnouncer::announce(const Text& text)
{
    QWidget* const focused = QApplication::focusWidget();
    if (focused == nullptr || !QAccessible::isActive()) {
        return;
    }
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(focused);
    const QDBusConnection bus(kBridgeConnection);
    if (accessible == nullptr || !bus.isConnected()) {
        return;
    }
    // Sent as the bridge sends its own events, from the same connection and
    // for the object it names, with the text as the event's data: Qt 6.4's
    // own description change gives the object there rather than the text.
    QDBusMessage change = QDBusMessage::createSignal(
        kAccessiblePathPrefix + QString::number(QAccessible::uniqueId(accessible)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    change << QStringLiteral("accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(toQString(text))) << QVariantMap();
    bus.send(change);
}

} // namespace diapason
