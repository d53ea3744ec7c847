// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's input, handed to the window's logic before a control has it:
// delivered at once, or kept while a tone sounds and delivered after it, in
// the order it came (FormLogic::takeNow decides). A screen reader's key
// listening sees every key first, as it always does: Qt's bridge watches the
// application, and this only the controls.

#include "formlogic.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>

class QEvent;
class QWidget;

namespace diapason {

class HeldInput final : public QObject
{
public:
    HeldInput(FormLogic& logic, QObject* parent);

    // A box's keys edit it or move its caret; a button's activate it.
    void watchBox(QWidget& box);
    void watchButton(QWidget& button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the event would do on that control; nothing for what it may have
    // at once whatever sounds (a modifier alone, a pointer's move, a query).
    std::optional<Input> inputOf(bool box, QEvent& event);
    // After a click on `clicked` that waits: the focus the click gave it goes
    // back to where it was.
    void giveFocusBack(QWidget& clicked);

    FormLogic& m_logic;
    QSet<QObject*> m_boxes;
    // Qt gives a clicked control the focus before any filter sees the click.
    // The control a press has just given it to, and the widget that had it:
    // a click that waits gives it back, and takes it in its turn.
    QPointer<QWidget> m_clickFocused;
    QPointer<QWidget> m_focusBefore;
    // Keys whose press went through: their release follows it.
    QSet<int> m_keysThrough;
};

} // namespace diapason
