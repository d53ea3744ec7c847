// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "selectionreport.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <map>

namespace diapason {

namespace {

// A box's selection as last told: start and end (-1 when there is none) and
// the caret, which a selection event carries in place of a caret event.
struct Told
{
    int start = -1;
    int end = -1;
    int caret = -1;
    // Made by the box as the focus came in, and not touched since.
    bool byFocus = false;
};

QAccessible::UpdateHandler g_next = nullptr;
std::map<const QObject*, Told> g_told;
// The object the screen reader was last told has the focus.
QPointer<QObject> g_focusTold;

void filterEvent(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event)
{
    if (g_next != nullptr) {
        g_next(event);
        return;
    }
    // The platform's bridge is reached only through updateAccessibility
    // with no handler installed.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(filterEvent);
}

Told& toldFor(const QLineEdit& box)
{
    auto found = g_told.find(&box);
    if (found == g_told.end()) {
        found = g_told.emplace(&box, Told{}).first;
        QObject::connect(&box, &QObject::destroyed, QCoreApplication::instance(),
                         [&box] { g_told.erase(&box); });
    }
    return found->second;
}

bool worthTelling(const QLineEdit& box)
{
    Told& told = toldFor(box);
    const bool any = box.hasSelectedText();
    const Told now{any ? box.selectionStart() : -1, any ? box.selectionEnd() : -1,
                   box.cursorPosition(), false};
    if (now.start == told.start && now.end == told.end && (!any || now.caret == told.caret)) {
        return false;
    }
    if (!any && told.byFocus && !box.hasFocus()) {
        // The Tab's select-all taken back as the focus leaves.
        told = now;
        return false;
    }
    // Before the focus event: the box selecting itself as Tab brings the
    // focus in.
    const bool byFocus = any && g_focusTold != &box;
    told = now;
    told.byFocus = byFocus;
    return true;
}

void filterEvent(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus) {
        g_focusTold = event->object();
    } else if (event->type() == QAccessible::TextSelectionChanged) {
        if (const auto* box = qobject_cast<const QLineEdit*>(event->object())) {
            if (!worthTelling(*box)) {
                return;
            }
        }
    }
    passOn(event);
}

} // namespace

void installSelectionReports()
{
    // A handler installed before (a test's recorder) gets what passes.
    g_next = QAccessible::installUpdateHandler(filterEvent);
}

} // namespace diapason
