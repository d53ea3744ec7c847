// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "programicon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

// main() asks for the icon before the window, and so before anything else
// has pulled in the resources of this static library.
static void registerIcon() { Q_INIT_RESOURCE(program_icon); }

namespace diapason {

// DIAPASON_WINDOW_ICON_SIZES (the top CMakeLists.txt), rendered from the
// drawings at build time. The icon theme has the two largest sizes besides;
// the window does not: on X11 its icon is decoded and sent whole to the
// server before the window shows, and 128 and 256 pixels would be four
// fifths of its pixels (bench/run: 2 ms of start-up, 1 MiB).
// Desktops that show icons that large take them from the theme, by the
// desktop entry.
//
// Each is read as the PNG it is, by the reader built into Qt: one that may
// guess the format from the contents loads every image format plugin first
// to ask it (four plugins and the JPEG library, for four PNG files).
QIcon programIcon()
{
    registerIcon();
    QIcon icon;
    for (const int side : {DIAPASON_WINDOW_ICON_SIZES}) {
        QImageReader reader(QStringLiteral(":/icon/%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace diapason
