// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timbremenu.h"

#include "mainform.h"
#include "timbrechoice.h"
#include "windowdesign.h"

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace diapason {
namespace {

void openMenu(QWidget& control, TimbreChoice& choice, const InTurn& inTurn, QPoint at)
{
    // Made anew each time, so that it shows the timbre in force; a popup
    // rather than a nested event loop, so that the loop's ticks go on as
    // they do without it.
    auto* menu = new QMenu(&control);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const auto item = [&](Timbre timbre) {
        const std::string_view text = timbreMenuItem(timbre);
        QAction* action =
            menu->addAction(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        action->setCheckable(true);
        action->setChecked(choice.current() == timbre);
        group->addAction(action);
        // Checked by a click, a key or a screen reader's press or toggle,
        // which a trigger alone would miss; and the menu closes for all of
        // them, as it does for a click only.
        QObject::connect(action, &QAction::toggled, menu, [&choice, inTurn, menu, timbre](bool on) {
            if (!on)
                return;
            inTurn([&choice, timbre] { choice.choose(timbre); });
            menu->close();
        });
    };
    // The item already checked, pressed by a screen reader, toggles nothing.
    QObject::connect(menu, &QMenu::triggered, menu, &QMenu::close);
    item(Timbre::Pure);
    item(Timbre::Rich);
    // The checked item takes the keyboard's focus, as a screen reader
    // announces it first.
    for (QAction* action : group->actions()) {
        if (action->isChecked())
            menu->setActiveAction(action);
    }
    // However it closes (a choice, Escape, a click elsewhere), the focus is
    // back on the control the menu was opened on, and said to be there: the
    // control had it all along, so nothing else tells a screen reader, which
    // followed the menu and then the window and is left on the frame. After
    // the menu has gone, so that this comes last.
    QObject::connect(menu, &QMenu::aboutToHide, &control, [target = QPointer<QWidget>(&control)] {
        QMetaObject::invokeMethod(
            target,
            [target] {
                if (target == nullptr || !target->isVisible())
                    return;
                if (!target->hasFocus())
                    target->setFocus(Qt::PopupFocusReason);
                QAccessibleEvent focused(target, QAccessible::Focus);
                QAccessible::updateAccessibility(&focused);
            },
            Qt::QueuedConnection);
    });
    menu->popup(control.mapToGlobal(at));
}

// Shift+F10 is the keyboard's context menu key too; Qt turns only the Menu
// key into a context menu event. The filter also sends the right button's
// and the Menu key's events to the menu, at the pointer or the control.
class MenuOpener final : public QObject
{
public:
    MenuOpener(QWidget& control, TimbreChoice& choice, InTurn inTurn)
        : QObject(&control), m_control(control), m_choice(choice), m_inTurn(std::move(inTurn))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_control)
            return false;
        if (event->type() == QEvent::ContextMenu) {
            const auto* menuEvent = static_cast<QContextMenuEvent*>(event);
            openMenu(m_control, m_choice, m_inTurn,
                     menuEvent->reason() == QContextMenuEvent::Mouse
                         ? menuEvent->pos()
                         : m_control.rect().bottomLeft());
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
                openMenu(m_control, m_choice, m_inTurn, m_control.rect().bottomLeft());
                return true;
            }
        }
        return false;
    }

private:
    QWidget& m_control;
    TimbreChoice& m_choice;
    InTurn m_inTurn;
};

} // namespace

void addTimbreMenu(QWidget& control, TimbreChoice& choice, InTurn inTurn)
{
    control.installEventFilter(new MenuOpener(control, choice, std::move(inTurn)));
}

void addTimbreMenus(MainForm& window, TimbreChoice& choice)
{
    const InTurn inTurn = [window = QPointer<MainForm>(&window)](std::function<void()> choose) {
        if (window != nullptr && window->takeNow(Input::MenuChoice, choose))
            choose();
    };
    for (const std::string_view name : design::kTimbreMenuControls) {
        const QString objectName =
            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        if (auto* control = window.findChild<QWidget*>(objectName))
            addTimbreMenu(*control, choice, inTurn);
    }
}

} // namespace diapason
