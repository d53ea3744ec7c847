// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The timbre's menu on the real window, offscreen: opened by each of its
// ways on each control that has it, showing the timbre in force, and its
// items telling the tone output and the store.

#include "timbremenu.h"

#include "fakes.h"
#include "loopreports.h"
#include "mainform.h"
#include "timbrechoice.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace diapason {
namespace {

using testing::MemoryTimbreStore;
using testing::RecordingTone;

constexpr int kDeadlineMs = 5000;

enum class Opening { ShiftF10, MenuKey, RightButton };

struct Row
{
    const char* tag;
    const char* control;
    Opening opening;
};

class TimbreMenuTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        addTimbreMenus(form, choice);
    }

    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // The menu opened on the row's control, or null.
    QMenu* open(const Row& row)
    {
        auto* control = form.findChild<QWidget*>(QString::fromLatin1(row.control));
        EXPECT_NE(control, nullptr);
        if (control == nullptr)
            return nullptr;
        control->setFocus();
        switch (row.opening) {
        case Opening::ShiftF10:
            QTest::keyClick(control, Qt::Key_F10, Qt::ShiftModifier);
            break;
        case Opening::MenuKey: {
            // What the toolkit makes of the Menu key.
            const QPoint at = control->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at));
            QApplication::sendEvent(control, &event);
            break;
        }
        case Opening::RightButton: {
            const QPoint at = control->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
            QApplication::sendEvent(control, &event);
            break;
        }
        }
        if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                             kDeadlineMs))
            return nullptr;
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    static std::vector<std::pair<QString, bool>> items(const QMenu& menu)
    {
        std::vector<std::pair<QString, bool>> found;
        for (const QAction* action : menu.actions())
            found.emplace_back(action->text(), action->isChecked());
        return found;
    }

    RecordingTone tone;
    MemoryTimbreStore store;
    TimbreChoice choice{tone, store, std::nullopt};
    MainForm form{tone};
    testing::ReportsOnEventLoop reports{tone, form};
};

TEST_P(TimbreMenuTest, ShowsTheTimbreInForceAndChoosesIt)
{
    QMenu* menu = open(GetParam());
    ASSERT_NE(menu, nullptr);
    using Items = std::vector<std::pair<QString, bool>>;
    EXPECT_EQ(items(*menu), (Items{{"Son &pur", true}, {"Son r&iche", false}}));
    // The checked item is the one the keyboard starts on.
    EXPECT_EQ(menu->activeAction(), menu->actions().at(0));

    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(tone.timbres, (std::vector<Timbre>{Timbre::Pure, Timbre::Rich}));
    EXPECT_EQ(store.writes, std::vector<std::string>{"rich"});
    // No tone for a choice: the next tone the user asks for has it.
    EXPECT_TRUE(tone.requests.empty());

    menu = open(GetParam());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items(*menu), (Items{{"Son &pur", false}, {"Son r&iche", true}}));
}

TEST_P(TimbreMenuTest, ItsAccessLettersChooseAndCloseIt)
{
    // Each letter from the other timbre, so that a letter that chose
    // nothing shows.
    const struct
    {
        const char* tag;
        Qt::Key letter;
        Timbre chosen;
        const char* stored;
    } letters[] = {{"i: riche", Qt::Key_I, Timbre::Rich, "rich"},
                   {"p: pur", Qt::Key_P, Timbre::Pure, "sine"}};
    for (const auto& row : letters) {
        SCOPED_TRACE(row.tag);
        QMenu* menu = open(GetParam());
        ASSERT_NE(menu, nullptr);
        QTest::keyClick(menu, row.letter);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; },
                                    kDeadlineMs))
            << "the menu stayed open";
        EXPECT_EQ(choice.current(), row.chosen);
        ASSERT_FALSE(store.writes.empty());
        EXPECT_EQ(store.writes.back(), row.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TimbreMenuTest,
    ::testing::Values(Row{"beep_shift_f10", "cmdBeep", Opening::ShiftF10},
                      Row{"beep_menu_key", "cmdBeep", Opening::MenuKey},
                      Row{"beep_right_button", "cmdBeep", Opening::RightButton},
                      Row{"loop_shift_f10", "chkboucle", Opening::ShiftF10},
                      Row{"loop_menu_key", "chkboucle", Opening::MenuKey},
                      Row{"loop_right_button", "chkboucle", Opening::RightButton}),
    testing::RowTag());

} // namespace
} // namespace diapason
