// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window on a high-density screen, at scale factor 2:
// every control drawn at twice its design place and size, and the pictures
// drawn anew at the finer pixels rather than blown up from the design's.
//
// What is measured is what gets painted, at one and at two device pixels per
// pixel: the window as a whole, each control on its own, and the window
// without that control. The control stands at a place with a size when the
// window is the ground without it with its own painting laid on at that place.

#include "fakes.h"
#include "mainform.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace diapason {
namespace {

using testing::RecordingTone;

// Before main() makes the QApplication, which reads it once: however the test
// is started, it runs at scale 2.
const bool kAtScale2 = qputenv("QT_SCALE_FACTOR", "2");

// A widget painted at `scale` device pixels per pixel, with nothing but what
// it paints itself: for the window its picture and all the controls, for a
// control its own face, transparent where it leaves the ground showing.
QImage paintAt(QWidget& widget, int scale)
{
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(),
                  widget.isWindow() ? QWidget::DrawWindowBackground | QWidget::DrawChildren
                                    : QWidget::DrawChildren);
    image.setDevicePixelRatio(1);
    return image;
}

// The window with the control painted over the ground it leaves, at `place`:
// what the window shows there if the control stands at that place.
QImage overGround(const QImage& ground, const QImage& control, QPoint place)
{
    QImage composed = ground;
    QPainter painter(&composed);
    painter.drawImage(place, control);
    return composed;
}

// Pixels of `area` that differ by more than the rounding of a blend.
int differing(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                std::abs(qBlue(p) - qBlue(q)) > 2) {
                ++count;
            }
        }
    }
    return count;
}

// Colour changes between neighbours that fall inside an aligned n x n block.
// A picture blown up from n times smaller changes colour only between blocks.
int edgesInsideBlocks(const QImage& image, int n)
{
    int edges = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x % n != n - 1 && x + 1 < image.width() &&
                image.pixel(x, y) != image.pixel(x + 1, y)) {
                ++edges;
            }
            if (y % n != n - 1 && y + 1 < image.height() &&
                image.pixel(x, y) != image.pixel(x, y + 1)) {
                ++edges;
            }
        }
    }
    return edges;
}

// All colour changes between neighbours.
int edges(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x + 1 < image.width() && image.pixel(x, y) != image.pixel(x + 1, y)) {
                ++count;
            }
            if (y + 1 < image.height() && image.pixel(x, y) != image.pixel(x, y + 1)) {
                ++count;
            }
        }
    }
    return count;
}

class ScaleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.show();
        ASSERT_TRUE(kAtScale2);
        ASSERT_EQ(form.devicePixelRatio(), 2);
    }

    QWidget* control(const std::string& name)
    {
        auto* widget = form.findChild<QWidget*>(QString::fromStdString(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    RecordingTone tone;
    MainForm form{tone};
};

TEST_F(ScaleTest, WindowIsTwiceItsDesignSize)
{
    EXPECT_EQ(paintAt(form, 1).size(), QSize(242, 69));
    EXPECT_EQ(paintAt(form, 2).size(), QSize(484, 138));
    // As the window system gets it from the window.
    const QImage grabbed = form.grab().toImage();
    ASSERT_EQ(grabbed.size(), QSize(484, 138));
    EXPECT_EQ(differing(grabbed, paintAt(form, 2), grabbed.rect()), 0);
}

struct Placement
{
    const char* name;
    QRect atScale1;
    QRect atScale2;
};

// In device pixels: the design's places, and the same at scale 2.
const std::vector<Placement> kPlacements = {
    {"txtNote", {8, 16, 49, 21}, {16, 32, 98, 42}},
    {"cmdNoteToFreq", {64, 40, 25, 21}, {128, 80, 50, 42}},
    {"labelNote", {0, 0, 73, 17}, {0, 0, 146, 34}},
    {"labelFreq", {80, 0, 89, 13}, {160, 0, 178, 26}},
    {"Label2", {168, 16, 17, 20}, {336, 32, 34, 40}},
    {"chkBemol", {8, 40, 53, 25}, {16, 80, 106, 50}},
    {"txtFreq", {96, 16, 65, 19}, {192, 32, 130, 38}},
    {"cmdFreqToNote", {64, 16, 25, 21}, {128, 32, 50, 42}},
    {"cmdBeep", {96, 48, 25, 17}, {192, 96, 50, 34}},
    {"chkboucle", {136, 48, 25, 17}, {272, 96, 50, 34}},
    {"optNote0", {192, 7, 17, 17}, {384, 14, 34, 34}},
    {"optNote1", {192, 27, 17, 17}, {384, 54, 34, 34}},
    {"optNote2", {192, 47, 17, 17}, {384, 94, 34, 34}},
    {"optNote3", {216, 7, 17, 17}, {432, 14, 34, 34}},
    {"optNote4", {216, 27, 17, 17}, {432, 54, 34, 34}},
    {"optNote5", {216, 47, 17, 17}, {432, 94, 34, 34}},
};

TEST_F(ScaleTest, EveryControlIsDrawnAtTwiceItsPlaceAndSize)
{
    for (const Placement& row : kPlacements) {
        SCOPED_TRACE(row.name);
        QWidget* widget = control(row.name);
        ASSERT_NE(widget, nullptr);
        for (const auto& [scale, place] :
             {std::pair{1, row.atScale1}, std::pair{2, row.atScale2}}) {
            SCOPED_TRACE("scale " + std::to_string(scale));
            const QImage window = paintAt(form, scale);
            const QImage own = paintAt(*widget, scale);
            widget->hide();
            const QImage ground = paintAt(form, scale);
            widget->show();
            EXPECT_EQ(own.size(), place.size());
            // The control shows at all there, and exactly as painted on its own.
            EXPECT_GT(differing(window, ground, place), place.width() * place.height() / 20);
            EXPECT_EQ(differing(window, overGround(ground, own, place.topLeft()), window.rect()),
                      0);
        }
    }
}

struct PictureArea
{
    const char* picture;
    QRect area; // design pixels, inside the face of a button or on the bare ground
};

// Inside each button's frame, and the strip of ground below every control.
const std::vector<PictureArea> kPictures = {
    {"background.svg on the ground", {0, 65, 242, 4}},
    {"arrow-right.svg on cmdNoteToFreq", {68, 44, 17, 13}},
    {"arrow-left.svg on cmdFreqToNote", {68, 20, 17, 13}},
    {"loop.svg on chkboucle", {140, 52, 17, 9}},
};

// At 2, and at 3 as a ratio that is not a power of two.
TEST_F(ScaleTest, PicturesAreDrawnAtTheFinerPixelsNotBlownUp)
{
    const QImage window1 = paintAt(form, 1);
    for (const int scale : {2, 3}) {
        const QImage window = paintAt(form, scale);
        for (const PictureArea& row : kPictures) {
            SCOPED_TRACE(std::string(row.picture) + " at " + std::to_string(scale));
            const QRect area(row.area.topLeft() * scale, row.area.size() * scale);
            const QImage drawn = window.copy(area);
            const QImage blownUp = window1.copy(row.area).scaled(area.size(), Qt::IgnoreAspectRatio,
                                                                 Qt::FastTransformation);
            ASSERT_EQ(drawn.size(), blownUp.size());
            EXPECT_EQ(edgesInsideBlocks(blownUp, scale), 0);
            // Edges drawn at the finer pixels fall anywhere: inside blocks as
            // often as between them, give or take.
            EXPECT_GT(edgesInsideBlocks(drawn, scale), edgesInsideBlocks(blownUp, scale));
            EXPECT_GT(4 * edgesInsideBlocks(drawn, scale), edges(drawn))
                << edgesInsideBlocks(drawn, scale) << " of " << edges(drawn)
                << " edges inside blocks";
        }
    }
}

// The loudspeaker is drawn in whole pixels, as a small palette picture is: at
// scale 2 each of its pixels becomes a sharp 2 x 2 block, no blend between.
TEST_F(ScaleTest, PixelDrawnLoudspeakerStaysSharpBlocks)
{
    const QRect area(100, 52, 17, 9); // inside cmdBeep's frame
    const QImage window1 = paintAt(form, 1);
    const QImage window2 = paintAt(form, 2);
    const QImage blownUp =
        window1.copy(area).scaled(area.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(window2.copy(QRect(area.topLeft() * 2, area.size() * 2)), blownUp);
}

} // namespace
} // namespace diapason
