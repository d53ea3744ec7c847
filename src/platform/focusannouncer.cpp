// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "focusannouncer.h"

#include "qttext.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

namespace diapason {

namespace {

void keepQuiet(QAccessibleEvent* /*event*/) {}

} // namespace

void FocusAnnouncer::announce(const Text& text)
{
    QWidget* const focused = QApplication::focusWidget();
    if (focused == nullptr || !QAccessible::isActive()) {
        return;
    }
    const QString saved = focused->accessibleDescription();
    // The change event reads the description as it now is: the text.
    focused->setAccessibleDescription(toQString(text));
    // Back to what the control says of itself, with no second event that a
    // screen reader would speak in turn.
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&keepQuiet);
    focused->setAccessibleDescription(saved);
    QAccessible::installUpdateHandler(previous);
}

} // namespace diapason
