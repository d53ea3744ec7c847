// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "picturebutton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace diapason {

// Paints the button in two layers: the style's bevel first, then one of two SVG pictures, loaded
// here once and chosen at each paint from the button's state.
PictureButton::PictureButton(const QString& picture, const QString& pressedPicture, QWidget* parent)
    : QPushButton(parent), m_picture(picture)
{
    if (!pressedPicture.isEmpty()) {
        m_pressedPicture.load(pressedPicture);
    }
}

void PictureButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    painter.drawControl(QStyle::CE_PushButtonBevel, option);

    const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const QSize size = m_picture.defaultSize();
    // A picture larger than the face gives a negative offset: 40 wide on a face of 30 starts 5 to
    // the left, so both sides lose 5.
    QPoint topLeft = face.topLeft() +
                     QPoint((face.width() - size.width()) / 2, (face.height() - size.height()) / 2);
    if (option.state & (QStyle::State_Sunken | QStyle::State_On)) {
        // Pushed in: the picture moves as far as the style moves a caption.
        topLeft += QPoint(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    painter.setClipRect(face);
    // Held down but unchecked keeps the first picture, as does a second one that is absent or
    // failed to load.
    QSvgRenderer& shown = (option.state & QStyle::State_On) && m_pressedPicture.isValid()
                              ? m_pressedPicture
                              : m_picture;
    // The second picture is scaled to the first one's size.
    shown.render(&painter, QRectF(topLeft, size));
}

} // namespace diapason
