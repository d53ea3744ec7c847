// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "focusannouncer.h"

#include "qttext.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaObject>
#include <QVariantMap>
#include <QWidget>

namespace diapason {

namespace {

// Qt's bridge: its connection to the accessibility bus, and where it puts
// each accessible (by the accessible's unique id).
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kAccessiblePathPrefix = QStringLiteral("/org/a11y/atspi/accessible/");

// A change of the control's description to `description`, sent as the
// bridge sends its own events, from the same connection and for the object
// it names, with the text as the event's data (Qt 6.4's own description
// change gives the object there instead). False when no screen reader
// listens or the control has no accessible.
bool sendDescription(QWidget& control, const QString* description)
{
    if (!QAccessible::isActive()) {
        return false;
    }
    QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(&control);
    const QDBusConnection bus(kBridgeConnection);
    if (accessible == nullptr || !bus.isConnected()) {
        return false;
    }
    QDBusMessage change = QDBusMessage::createSignal(
        kAccessiblePathPrefix + QString::number(QAccessible::uniqueId(accessible)),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    const QString text =
        description != nullptr ? *description : accessible->text(QAccessible::Description);
    change << QStringLiteral("accessible-description") << 0 << 0
           << QVariant::fromValue(QDBusVariant(text)) << QVariantMap();
    return bus.send(change);
}

} // namespace

FocusAnnouncer::FocusAnnouncer()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* left, QWidget* /*now*/) {
        if (m_told != nullptr && left == m_told) {
            giveBack(left);
        }
    });
}

void FocusAnnouncer::announce(const Text& text)
{
    QWidget* const focused = QApplication::focusWidget();
    const QString description = toQString(text);
    if (focused != nullptr && sendDescription(*focused, &description)) {
        m_told = focused;
    }
}

void FocusAnnouncer::giveBack(QWidget* left)
{
    m_told = nullptr;
    // Queued: after the focus event that the bridge sends for the control
    // the focus went to, so that the screen reader is no longer on this one.
    QMetaObject::invokeMethod(
        this,
        [control = QPointer<QWidget>(left)] {
            if (control != nullptr) {
                sendDescription(*control, nullptr);
            }
        },
        Qt::QueuedConnection);
}

} // namespace diapason
