// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "heldinput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace diapason {

namespace {

bool isModifierOnly(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

bool isFocusMove(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers others =
        key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && others == 0;
}

// The keys that move a box's caret or its selection, or copy it: they change
// no text.
bool movesCaret(const QKeyEvent& key)
{
    if (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll)) {
        return true;
    }
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// A copy of the event, delivered as it would have been: a key to the
// control that has the focus by then (a click or a Tab that waited before it
// may have moved it), anything else to its own control. `focuses`: the
// click gave the control the focus.
std::function<void()> deliveryLater(QWidget& control, const QEvent& event, bool focuses)
{
    std::shared_ptr<QEvent> copy(event.clone());
    const bool followsFocus =
        (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease) &&
        control.hasFocus();
    return [target = QPointer<QWidget>(&control), copy, followsFocus, focuses] {
        QWidget* to = target;
        if (QWidget* const focus = QApplication::focusWidget();
            followsFocus && focus != nullptr && target != nullptr &&
            focus->window() == target->window()) {
            to = focus;
        }
        if (focuses && target != nullptr) {
            // A copy is not the window system's: Qt gives it no focus.
            target->setFocus(Qt::MouseFocusReason);
        }
        if (to != nullptr) {
            QCoreApplication::sendEvent(to, copy.get());
        }
    };
}

} // namespace

HeldInput::HeldInput(FormLogic& logic, QObject* parent) : QObject(parent), m_logic(logic)
{
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* /*now*/) { m_focusBefore = old; });
}

void HeldInput::watchBox(QWidget& box)
{
    m_boxes.insert(&box);
    box.installEventFilter(this);
}

void HeldInput::watchButton(QWidget& button) { button.installEventFilter(this); }

std::optional<Input> HeldInput::inputOf(bool box, QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto& key = static_cast<const QKeyEvent&>(event);
        if (isModifierOnly(key.key())) {
            return std::nullopt;
        }
        if (event.type() == QEvent::KeyRelease && m_keysThrough.remove(key.key())) {
            return std::nullopt;
        }
        // A box's key edits as it goes down; a button's release is its click.
        if (isFocusMove(key) || (box && (movesCaret(key) || event.type() == QEvent::KeyRelease))) {
            return Input::Move;
        }
        return box ? Input::Edit : Input::Activation;
    }
    case QEvent::Shortcut:
        return Input::Activation;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto& mouse = static_cast<const QMouseEvent&>(event);
        if (!box) {
            return Input::Activation;
        }
        // The middle button pastes the selection on X11.
        return mouse.button() == Qt::MiddleButton ? Input::Edit : Input::Move;
    }
    case QEvent::InputMethod:
    case QEvent::Drop:
        return box ? std::optional(Input::Edit) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event)
{
    auto* const control = qobject_cast<QWidget*>(watched);
    if (control == nullptr) {
        return false;
    }
    if (event->type() == QEvent::FocusIn &&
        static_cast<const QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
        m_clickFocused = control;
        return false;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    // Given by this press, if by any.
    QWidget* const clickFocused = press ? m_clickFocused.data() : nullptr;
    if (press) {
        m_clickFocused = nullptr;
    }
    const std::optional<Input> input = inputOf(m_boxes.contains(watched), *event);
    if (!input) {
        return false;
    }
    const bool now =
        m_logic.takeNow(*input, deliveryLater(*control, *event, clickFocused == control));
    if (now && event->type() == QEvent::KeyPress) {
        m_keysThrough.insert(static_cast<const QKeyEvent*>(event)->key());
    }
    if (!now && clickFocused == control) {
        giveFocusBack(*control);
    }
    return !now;
}

void HeldInput::giveFocusBack(QWidget& clicked)
{
    // The click waits: so does the focus it moved.
    if (QApplication::focusWidget() == &clicked && m_focusBefore != nullptr &&
        m_focusBefore->window() == clicked.window()) {
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace diapason
