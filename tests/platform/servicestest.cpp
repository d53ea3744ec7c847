// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The locale's number conversion, the message box and the pending-events step,
// on the real toolkit.

#include "modalboxes.h"
#include "qtservices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace diapason {
namespace {

struct NumberRow
{
    const char* tag;
    const char* locale;
    Text text;
    // Empty when the text must be refused, which keeps a refusal apart from a valid 0.
    std::optional<std::int32_t> expected;
};

// Halves go to the even neighbour: 440.5 gives 440 and 441.5 gives 442. The range applies to the
// rounded value, so 2147483647.5 is refused because it would become 2147483648. The lowest value
// is written as a subtraction because 2147483648 does not fit an int before the minus sign is
// applied.
const std::vector<NumberRow> kNumberRows = {
    {"digits", "C", U"440", 440},
    {"zero", "C", U"0", 0},
    {"half rounds down to even", "C", U"440.5", 440},
    {"half rounds up to even", "C", U"441.5", 442},
    {"below half", "C", U"440.49", 440},
    {"above half", "C", U"440.51", 441},
    {"negative half to even", "C", U"-2.5", -2},
    {"int32 max", "C", U"2147483647", 2147483647},
    {"int32 min", "C", U"-2147483648", -2147483647 - 1},
    {"just over int32 max", "C", U"2147483648", std::nullopt},
    {"just under int32 min", "C", U"-2147483649", std::nullopt},
    {"half over max rounds out of range", "C", U"2147483647.5", std::nullopt},
    {"far beyond", "C", U"99999999999999999999", std::nullopt},
    {"empty", "C", U"", std::nullopt},
    {"letters", "C", U"abc", std::nullopt},
    {"digits then letter", "C", U"44a", std::nullopt},
    {"infinity", "C", U"inf", std::nullopt},
    {"not a number", "C", U"nan", std::nullopt},
    {"French decimal comma, half down", "fr_FR", U"440,5", 440},
    {"French decimal comma, half up", "fr_FR", U"441,5", 442},
    {"German decimal comma", "de_DE", U"2,5", 2},
    {"English decimal point", "en_US", U"3.5", 4},
    // What the Windows window refuses too.
    {"English digit grouping", "en_US", U"1,000", std::nullopt},
    {"French digit grouping", "fr_FR", U"1\u202F000", std::nullopt},
    {"exponent", "C", U"4.4e2", std::nullopt},
    {"plus sign", "C", U"+440", std::nullopt},
    {"blank before", "C", U" 440", std::nullopt},
};

TEST(LocaleNumbers, ConvertsAsTheUserWritesNumbers)
{
    for (const auto& row : kNumberRows) {
        SCOPED_TRACE(row.tag);
        // Built from the row's own locale, so the result does not depend on the settings of the
        // machine that runs the test.
        const LocaleNumbers numbers{QLocale(QString::fromLatin1(row.locale))};
        EXPECT_EQ(numbers.toInt32(row.text), row.expected);
    }
}

class MessageBoxTest : public ::testing::Test
{
protected:
    // The application name belongs to the whole process. It is saved before the body replaces it
    // and put back by the destructor, so later tests find it as it was.
    MessageBoxTest() : m_savedName(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(QStringLiteral("Diapason"));
        // Different from the application name on purpose: a box that took its title from the
        // window would fail the title check.
        window.setWindowTitle(QStringLiteral("Calcul de fréquence"));
        window.show();
    }
    ~MessageBoxTest() override { QCoreApplication::setApplicationName(m_savedName); }

    QString m_savedName;
    QWidget window;
};

TEST_F(MessageBoxTest, ShowsPlainTextWithOkOnlyNoIconModalToTheWindow)
{
    // Set up before the message is shown, because the box is modal and has to be answered before
    // the test can go on to its checks.
    testing::ModalBoxCloser closer;
    WindowMessageBox messages(window);

    messages.showMessage(U"Nombre <b>erroné</b>");

    ASSERT_EQ(closer.seen().size(), 1u);
    const testing::SeenBox& box = closer.seen()[0];
    EXPECT_EQ(box.title, QStringLiteral("Diapason")) << "the application's name, not the window's";
    // The tags are still in the text, and with the plain format checked next they are shown as
    // typed.
    EXPECT_EQ(box.text, QStringLiteral("Nombre <b>erroné</b>"));
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_TRUE(box.hasOk);
    // Modal to the window or to the application both pass; what is ruled out is a box that leaves
    // the window usable.
    EXPECT_NE(box.modality, Qt::NonModal);
    EXPECT_EQ(box.parent, &window);
}

// Also run at QT_SCALE_FACTOR=2 (CTest prefix platform.scale2.), where the
// box's pixels are twice as many and its metrics must still hold the title.
TEST_F(MessageBoxTest, IsWideEnoughForItsTitleInAStockTitleBar)
{
    // Without the variable a ratio of 1 is expected, so one test body serves both runs.
    const qreal scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                            : 1.0;
    QSize size;
    qreal ratio = 0;
    QString title;
    // Declared after the variables its handler captures by reference, so it is destroyed before
    // they are.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer fires every 5 ms inside the box's own event loop. A tick that finds no visible
        // box does nothing and leaves the work to a later one.
        if (box != nullptr && box->isVisible()) {
            size = box->size();
            ratio = box->devicePixelRatioF();
            title = box->windowTitle();
            // The measurements are taken first, because this click answers the box and lets
            // showMessage return.
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();

    WindowMessageBox(window).showMessage(U"Nombre erroné");

    // Also shows that the handler found a box; otherwise the title would be empty and the sizes
    // below meaningless.
    ASSERT_EQ(title, QStringLiteral("Diapason"));
    EXPECT_EQ(ratio, scale);
    // A stock title bar: the title in the bar's font, bold as most window
    // managers draw it, and beside it the icon and three buttons of 24 px
    // each with 8 px around each of them.
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    // Four items of 24 px and the five gaps of 8 px around them add 96 + 40 = 136 px to the
    // title's width. Widget sizes and font metrics are both in device-independent pixels, so the
    // same sum holds at scale 2.
    EXPECT_GE(size.width(), titleWidth + 4 * 24 + 5 * 8) << "title " << titleWidth << " px";
    // Still a small box: one line of text over one button.
    EXPECT_LE(size.width(), 400);
    EXPECT_LE(size.height(), 120);
}

} // namespace
} // namespace diapason
