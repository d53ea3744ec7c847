#include "programicon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>

// main() asks for the icon before the window, and so before anything else
// has pulled in the pictures of this static library.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace diapason {

namespace {

struct IconSize
{
    int side;
    const char* drawing;
};

// The icon is drawn in whole pixels on a 32-pixel grid: whole multiples of 32
// stay sharp, 16 and 48 have drawings of their own. The icon theme gets these
// and 128 and 256 besides; the window does not: on X11 its icon is drawn and
// sent whole to the server before the window shows, and those two sizes are
// four fifths of its pixels (bench/run: 2 ms of start-up, 1 MiB). Desktops
// that show icons that large take them from the theme, by the desktop entry.
constexpr std::array<IconSize, 4> kIconSizes = {{
    {16, "p1-16.svg"},
    {32, "p1.svg"},
    {48, "p1-48.svg"},
    {64, "p1.svg"},
}};

} // namespace

QIcon programIcon()
{
    registerPictures();
    QIcon icon;
    for (const IconSize& size : kIconSizes) {
        QSvgRenderer renderer(QStringLiteral(":/pictures/") + QLatin1String(size.drawing));
        QPixmap pixmap(size.side, size.side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace diapason
