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
#include "loopreports.h"
#include "mainform.h"
#include "windowdesign.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <utility>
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
    testing::ReportsOnEventLoop reports{tone, form};
};

TEST_F(ScaleTest, WindowIsTwiceItsDesignSize)
{
    const QSize designSize(design::kClientWidth, design::kClientHeight);
    EXPECT_EQ(paintAt(form, 1).size(), designSize);
    EXPECT_EQ(paintAt(form, 2).size(), designSize * 2);
    // As the window system gets it from the window.
    const QImage grabbed = form.grab().toImage();
    ASSERT_EQ(grabbed.size(), designSize * 2);
    EXPECT_EQ(differing(grabbed, paintAt(form, 2), grabbed.rect()), 0);
}

QRect placeOf(const design::Control& control, int scale)
{
    return {control.place.left * scale, control.place.top * scale, control.place.width * scale,
            control.place.height * scale};
}

// In device pixels: the design's places at scale 1, and twice as far and as
// large at scale 2.
TEST_F(ScaleTest, EveryControlIsDrawnAtTwiceItsPlaceAndSize)
{
    for (const design::Control& row : design::kControls) {
        const std::string name(row.name);
        SCOPED_TRACE(name);
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr);
        for (const int scale : {1, 2}) {
            SCOPED_TRACE("scale " + std::to_string(scale));
            const QRect place = placeOf(row, scale);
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

// Design pixels inside a button's frame.
QRect insideFrame(const design::Control& button)
{
    constexpr int kFrame = 4;
    return placeOf(button, 1).adjusted(kFrame, kFrame, -kFrame, -kFrame);
}

// The strip of bare ground below every control.
QRect groundBelowTheControls()
{
    int bottom = 0;
    for (const design::Control& row : design::kControls) {
        bottom = std::max(bottom, row.place.top + row.place.height);
    }
    return {0, bottom, design::kClientWidth, design::kClientHeight - bottom};
}

struct PictureArea
{
    std::string picture;
    QRect area; // design pixels
};

std::vector<PictureArea> pictureAreas()
{
    std::vector<PictureArea> areas = {
        {std::string(design::kBackgroundPicture) + " on the ground", groundBelowTheControls()}};
    for (const char* name : {"cmdNoteToFreq", "cmdFreqToNote", "chkboucle"}) {
        const design::Control& button = *design::findControl(name);
        areas.push_back({std::string(button.picture) + " on " + name, insideFrame(button)});
    }
    return areas;
}

// At 2, and at 3 as a ratio that is not a power of two.
TEST_F(ScaleTest, PicturesAreDrawnAtTheFinerPixelsNotBlownUp)
{
    const QImage window1 = paintAt(form, 1);
    const std::vector<PictureArea> areas = pictureAreas();
    ASSERT_FALSE(areas.front().area.isEmpty()) << "no ground left below the controls";
    for (const int scale : {2, 3}) {
        const QImage window = paintAt(form, scale);
        for (const PictureArea& row : areas) {
            SCOPED_TRACE(row.picture + " at " + std::to_string(scale));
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
    const QRect area = insideFrame(*design::findControl("cmdBeep"));
    const QImage window1 = paintAt(form, 1);
    const QImage window2 = paintAt(form, 2);
    const QImage blownUp =
        window1.copy(area).scaled(area.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_EQ(window2.copy(QRect(area.topLeft() * 2, area.size() * 2)), blownUp);
}

// Columns of the image that hold any of the text's ink (the label paints
// nothing else on its transparent ground): the first and one past the last.
std::pair<int, int> inkColumns(const QImage& image)
{
    int first = image.width();
    int end = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                first = std::min(first, x);
                end = std::max(end, x + 1);
            }
        }
    }
    return {first, end};
}

struct CaptionRow
{
    const char* tag;
    const char* note;
    bool flat;
    const char* caption;
};

// clang-format off
constexpr std::array<CaptionRow, 5> kCaptionRows = {{
    {"E4 flat", "E4", true, "Note : mi 4 (bémol)"},
    {"B3 flat", "B3", true, "Note : si 3 (bémol)"},
    {"G9 flat, the widest", "G9", true, "Note : sol 9 (bémol)"},
    {"D2 flat, an accent", "D2", true, "Note : ré 2 (bémol)"},
    {"G4 natural", "G4", false, "Note : sol 4"},
}};
// clang-format on

// The caption over the frequency box, drawn whole: as wide, in the label,
// as the same text drawn on one line with room to spare, at one and at two
// device pixels per pixel (a caption cut at the label's edge, or broken onto
// a line below it, draws less).
TEST_F(ScaleTest, NoteCaptionIsDrawnWholeInItsLabel)
{
    auto* label = form.findChild<QLabel*>(QStringLiteral("labelFreq"));
    auto* note = form.findChild<QLineEdit*>(QStringLiteral("txtNote"));
    auto* flat = form.findChild<QCheckBox*>(QStringLiteral("chkBemol"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(note, nullptr);
    ASSERT_NE(flat, nullptr);
    QWidget host;
    QLabel free(&host);
    free.setTextFormat(Qt::PlainText);
    free.setFont(label->font());
    free.setGeometry(0, 0, 4 * design::kClientWidth, label->height());
    for (const CaptionRow& row : kCaptionRows) {
        SCOPED_TRACE(row.tag);
        flat->setChecked(row.flat);
        ASSERT_TRUE(testing::settled(form));
        note->setText(QString::fromUtf8(row.note));
        ASSERT_TRUE(testing::settled(form));
        ASSERT_EQ(label->text().toStdString(), row.caption);
        free.setText(label->text());
        for (const int scale : {1, 2}) {
            SCOPED_TRACE("scale " + std::to_string(scale));
            const auto [first, end] = inkColumns(paintAt(*label, scale));
            const auto [freeFirst, freeEnd] = inkColumns(paintAt(free, scale));
            ASSERT_LT(freeFirst, freeEnd);
            EXPECT_NEAR(end - first, freeEnd - freeFirst, 1)
                << "drawn from " << first << " to " << end << " of " << label->width() * scale;
        }
    }
}

} // namespace
} // namespace diapason
