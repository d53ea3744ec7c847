// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every control's text against its ground, as the window really paints them,
// under a light and a dark colour scheme, and when the user switches from one
// to the other while the window is open: each pair as expected and readable.

#include "fakes.h"
#include "loopreports.h"
#include "mainform.h"
#include "windowdesign.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace diapason {
namespace {

using testing::RecordingTone;

struct Scheme
{
    std::uint32_t window;
    std::uint32_t windowText;
    std::uint32_t base;
    std::uint32_t text;
    std::uint32_t button;
    std::uint32_t buttonText;
};

// Fusion's own light colours, and what Qt takes from GTK's Adwaita dark.
constexpr Scheme kLight = {0xEFEFEF, 0x000000, 0xFFFFFF, 0x000000, 0xEFEFEF, 0x000000};
constexpr Scheme kDark = {0x323232, 0xF0F0F0, 0x242424, 0xF0F0F0, 0x323232, 0xF0F0F0};

QColor toQColor(std::uint32_t colour) { return QColor::fromRgb(static_cast<QRgb>(colour)); }

QPalette paletteOf(const Scheme& scheme)
{
    QPalette palette(toQColor(scheme.button), toQColor(scheme.window));
    palette.setColor(QPalette::Window, toQColor(scheme.window));
    palette.setColor(QPalette::WindowText, toQColor(scheme.windowText));
    palette.setColor(QPalette::Base, toQColor(scheme.base));
    palette.setColor(QPalette::Text, toQColor(scheme.text));
    palette.setColor(QPalette::Button, toQColor(scheme.button));
    palette.setColor(QPalette::ButtonText, toQColor(scheme.buttonText));
    return palette;
}

// The ground a label's text is drawn on is the window's picture, not its
// palette: the gradient at its lightest, the worst for a light text.
constexpr std::uint32_t kPicture = 0x4C51A2;
constexpr std::uint32_t kFromPalette = 0xFF000000u;

struct Pair
{
    std::uint32_t text;
    std::uint32_t ground;
};

struct PairRow
{
    const char* name;
    QPalette::ColorRole textRole;
    QPalette::ColorRole groundRole;
    std::uint32_t fixedGround; // kFromPalette: the palette's ground role
    Pair light;
    Pair dark;
};

// clang-format off
const std::vector<PairRow> kPairs = {
    {"txtNote", QPalette::Text, QPalette::Base, kFromPalette, {0x000000, 0xFFFFFF}, {0x000000, 0xFFFFFF}},
    {"cmdNoteToFreq", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xE0E0E0}, {0x000000, 0xE0E0E0}},
    {"labelNote", QPalette::WindowText, QPalette::Window, kPicture, {0xFFFFC0, kPicture}, {0xFFFFC0, kPicture}},
    {"labelFreq", QPalette::WindowText, QPalette::Window, kPicture, {0xFFFFC0, kPicture}, {0xFFFFC0, kPicture}},
    {"Label2", QPalette::WindowText, QPalette::Window, kPicture, {0xFFFFC0, kPicture}, {0xFFFFC0, kPicture}},
    {"chkBemol", QPalette::WindowText, QPalette::Window, kFromPalette, {0xFFFFC0, 0x4A4F9D}, {0xFFFFC0, 0x4A4F9D}},
    // The flat box's square and its check mark are the scheme's.
    {"chkBemol", QPalette::Text, QPalette::Base, kFromPalette, {0x000000, 0xFFFFFF}, {0xF0F0F0, 0x242424}},
    {"txtFreq", QPalette::Text, QPalette::Base, kFromPalette, {0x000000, 0xFFFFFF}, {0xF0F0F0, 0x242424}},
    {"cmdFreqToNote", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xE0E0E0}, {0x000000, 0xE0E0E0}},
    {"cmdBeep", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"chkboucle", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"optNote0", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"optNote1", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"optNote2", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"optNote3", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"optNote4", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
    {"optNote5", QPalette::ButtonText, QPalette::Button, kFromPalette, {0x000000, 0xEFEFEF}, {0xF0F0F0, 0x323232}},
};
// clang-format on

struct SchemeRow
{
    const char* tag;
    const Scheme* built; // the scheme the window opens in
    const Scheme* now;   // the scheme it shows, after a switch (or the same)
    bool dark;           // which pairs of kPairs to expect
};

const std::vector<SchemeRow> kSchemes = {
    {"light", &kLight, &kLight, false},
    {"dark", &kDark, &kDark, true},
    {"light, switched to dark", &kLight, &kDark, true},
    {"dark, switched to light", &kDark, &kLight, false},
};

std::uint32_t rgbOf(const QColor& colour) { return colour.rgb() & 0xFFFFFFu; }

class Contrast : public ::testing::Test
{
protected:
    void TearDown() override { QApplication::setPalette(m_before); }

private:
    QPalette m_before = QApplication::palette();
};

TEST_F(Contrast, EveryTextReadsOnItsGroundInALightAndADarkScheme)
{
    for (const SchemeRow& scheme : kSchemes) {
        SCOPED_TRACE(scheme.tag);
        QApplication::setPalette(paletteOf(*scheme.built));
        RecordingTone tone;
        MainForm form(tone);
        testing::ReportsOnEventLoop reports{tone, form};
        // Qt hands a new palette down to the windows in a posted event.
        QApplication::setPalette(paletteOf(*scheme.now));
        QCoreApplication::processEvents();
        for (const PairRow& row : kPairs) {
            SCOPED_TRACE(row.name);
            const auto* widget = form.findChild<QWidget*>(QString::fromLatin1(row.name));
            ASSERT_NE(widget, nullptr);
            const QPalette& palette = widget->palette();
            const Pair drawn = {rgbOf(palette.color(row.textRole)),
                                row.fixedGround != kFromPalette
                                    ? row.fixedGround
                                    : rgbOf(palette.color(row.groundRole))};
            const Pair& expected = scheme.dark ? row.dark : row.light;
            EXPECT_EQ(drawn.text, expected.text);
            EXPECT_EQ(drawn.ground, expected.ground);
            EXPECT_GE(design::contrastRatio(drawn.text, drawn.ground), design::kLeastContrast);
        }
    }
}

} // namespace
} // namespace diapason
