// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowrole.h"

#include "mainform.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace diapason {

namespace {

QAccessibleInterface* windowAccessible(const QString& /*className*/, QObject* object)
{
    // Asked for every object's classes, the most derived first.
    if (auto* form = qobject_cast<MainForm*>(object)) {
        // QAccessibleWidget names a top-level widget by its window title.
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

} // namespace

void installWindowRole()
{
    static const bool installed = [] {
        QAccessible::installFactory(windowAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace diapason
