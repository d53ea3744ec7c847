// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "presetbutton.h"

#include "windowdesign.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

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

std::uint32_t PresetButton::releasedFace(const QStyleOptionButton& pressed) const
{
    // The face as the style draws it released, which is not the palette's
    // Button colour itself (Fusion lightens a dark one and shades it): the
    // bevel drawn aside, read at its middle.
    QStyleOptionButton released = pressed;
    released.state &= ~(QStyle::State_On | QStyle::State_Sunken | QStyle::State_HasFocus |
                        QStyle::State_MouseOver);
    QImage face(size(), QImage::Format_RGB32);
    face.fill(released.palette.color(QPalette::Button));
    {
        QPainter painter(&face);
        style()->drawControl(QStyle::CE_PushButtonBevel, &released, &painter, this);
    }
    return static_cast<std::uint32_t>(face.pixel(face.rect().center()) & 0xFFFFFFu);
}

void PresetButton::paintEvent(QPaintEvent* event)
{
    if (!isChecked()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const auto rgbOf = [&](QPalette::ColorRole role) {
        return static_cast<std::uint32_t>(option.palette.color(role).rgb() & 0xFFFFFFu);
    };
    const design::Colours colours =
        design::chosenStringColours(releasedFace(option), rgbOf(QPalette::ButtonText),
                                    rgbOf(QPalette::Highlight), rgbOf(QPalette::HighlightedText));
    // The style's bevel, then the face inside it and the letter on it.
    option.palette.setColor(QPalette::Button, QColor::fromRgb(colours.ground));
    option.palette.setColor(QPalette::ButtonText, QColor::fromRgb(colours.text));
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    painter.fillRect(face, QColor::fromRgb(colours.ground));
    painter.drawControl(QStyle::CE_PushButtonLabel, option);
}

} // namespace diapason
