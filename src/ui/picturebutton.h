// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPushButton>
#include <QSvgRenderer>

namespace diapason {

// A push button whose face shows a picture at its natural size, centred and
// cut off at the face's edges, with the face colour around it. Drawn from the
// SVG at every paint, so it stays crisp at any scale factor. A checkable one
// may show a picture of its own while it is checked (pressedPicture; empty
// for none).
class PictureButton final : public QPushButton
{
public:
    PictureButton(const QString& picture, const QString& pressedPicture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSvgRenderer m_picture;
    QSvgRenderer m_pressedPicture;
};

} // namespace diapason
