// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "presetbutton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace diapason {

namespace {

// What a screen reader is told of a string button is what Qt tells of any
// checkable push button: a check box named by its caption, described by its
// tooltip, checked while pushed in, with the one action "Toggle" (and the
// focus). Only the action differs: it clicks, with the press shown as a
// mouse click shows it, as Qt's "Press" of an ordinary button does.
class PresetAccessible final : public QAccessibleWidget
{
public:
    explicit PresetAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }

    QString text(QAccessible::Text kind) const override
    {
        // The captions are single letters with no access key to strip.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return button().text();
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button().isChecked();
        state.pressed = button().isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled()) {
            names << toggleAction();
        }
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        if (name != toggleAction()) {
            QAccessibleWidget::doAction(name);
        } else if (widget()->isEnabled()) {
            button().animateClick();
        }
    }

private:
    QAbstractButton& button() const { return *static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* presetAccessible(const QString& className, QObject* object)
{
    // Asked for the most derived class first, before Qt's own factory is
    // asked for QPushButton.
    if (object != nullptr && object->isWidgetType() &&
        className == QLatin1String(PresetButton::staticMetaObject.className())) {
        return new PresetAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

PresetButton::PresetButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(presetAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCheckable(true);
}

} // namespace diapason
