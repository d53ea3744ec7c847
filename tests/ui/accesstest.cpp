// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as a screen reader and the keyboard reach it, and Qt's own texts
// in the user's language: the string buttons activated through their
// accessible action as by a click, the arrow keys and the space bar in the
// group, and the boxes' context menu with Qt's installed catalogues.

#include "fakes.h"
#include "loopreports.h"
#include "mainform.h"
#include "qttranslations.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QWindow>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace diapason {
namespace {

using testing::RecordingTone;
using testing::ToneRequest;

constexpr int kDeadlineMs = 5000;

struct Window
{
    Window()
    {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    template <typename W = QWidget>
    W* control(const std::string& name)
    {
        auto* widget = form.findChild<W*>(QString::fromStdString(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* preset(int index)
    {
        return control<QPushButton>("optNote" + std::to_string(index));
    }
    int pressedPreset()
    {
        int pressed = -1;
        for (int i = 0; i < 6; ++i) {
            if (preset(i)->isChecked()) {
                EXPECT_EQ(pressed, -1) << "two string buttons pushed in";
                pressed = i;
            }
        }
        return pressed;
    }

    RecordingTone tone;
    MainForm form{tone};
    testing::ReportsOnEventLoop reports{tone, form};
};

// What a screen reader does: the button's first action, as Orca performs it.
void activateAccessibly(QPushButton* button)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_FALSE(actions->actionNames().isEmpty());
    EXPECT_EQ(actions->actionNames().first(), QAccessibleActionInterface::toggleAction());
    actions->doAction(actions->actionNames().first());
    // Shown pushed in for a moment, then clicked, as Qt presses any button.
    EXPECT_TRUE(QTest::qWaitFor([button] { return !button->isDown(); }, kDeadlineMs));
}

struct PresetStep
{
    const char* tag;
    const char* typedFirst; // into the frequency box, before the button
    int preset;
    const char* freq;
    const char* note;
    std::vector<ToneRequest> tones;
};

// One session, each step from where the one before left the window.
const std::vector<PresetStep> kPresetSteps = {
    {"from none", nullptr, 1, "220", "A3", {{220, 200}}},
    {"from another", nullptr, 4, "494", "B4", {{494, 200}}},
    {"the pressed one again", nullptr, 4, "494", "B4", {}},
    {"the pressed one after typing", "300", 4, "494", "B4", {{494, 200}}},
    {"the last one", nullptr, 5, "659", "E5", {{659, 200}}},
};

TEST(AccessTest, AStringButtonActivatedByAScreenReaderDoesWhatAClickDoes)
{
    for (const bool byScreenReader : {false, true}) {
        SCOPED_TRACE(byScreenReader ? "screen reader" : "mouse");
        Window window;
        auto* txtFreq = window.control<QLineEdit>("txtFreq");
        auto* txtNote = window.control<QLineEdit>("txtNote");
        for (const PresetStep& step : kPresetSteps) {
            SCOPED_TRACE(step.tag);
            if (step.typedFirst != nullptr) {
                txtFreq->setFocus();
                QTest::keyClick(txtFreq, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(txtFreq, QString::fromLatin1(step.typedFirst));
                ASSERT_TRUE(testing::settled(window.form));
            }
            window.tone.requests.clear();

            QPushButton* button = window.preset(step.preset);
            if (byScreenReader) {
                activateAccessibly(button);
            } else {
                QTest::mouseClick(button, Qt::LeftButton);
            }
            ASSERT_TRUE(testing::settled(window.form));

            EXPECT_EQ(txtFreq->text().toStdString(), step.freq);
            EXPECT_EQ(txtNote->text().toStdString(), step.note);
            EXPECT_EQ(window.tone.requests, step.tones);
            EXPECT_EQ(window.pressedPreset(), step.preset);
        }
    }
}

struct KeyStep
{
    const char* tag;
    Qt::Key key;
    const char* focusAfter;
    int pressedAfter;
    std::vector<ToneRequest> tones;
};

// The focus enters the group at E (nothing pressed yet). Arrows move it in the
// direction of the key; once a button is pushed in, they press the one they
// move to. The space bar presses the one with the focus.
const std::vector<KeyStep> kKeySteps = {
    {"down, nothing pressed: focus only", Qt::Key_Down, "optNote1", -1, {}},
    {"right, nothing pressed: focus only", Qt::Key_Right, "optNote4", -1, {}},
    {"space presses B", Qt::Key_Space, "optNote4", 4, {{494, 200}}},
    {"space on B again: same text, nothing", Qt::Key_Space, "optNote4", 4, {}},
    {"up presses G", Qt::Key_Up, "optNote3", 3, {{392, 200}}},
    {"left presses low E", Qt::Key_Left, "optNote0", 0, {{165, 200}}},
    {"up from the top stays", Qt::Key_Up, "optNote0", 0, {}},
    {"down presses A", Qt::Key_Down, "optNote1", 1, {{220, 200}}},
};

TEST(AccessTest, ArrowsAndSpaceInTheStringGroup)
{
    Window window;
    window.control("chkboucle")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.preset(0));
    for (const KeyStep& step : kKeySteps) {
        SCOPED_TRACE(step.tag);
        window.tone.requests.clear();
        QTest::keyClick(QApplication::focusWidget(), step.key);
        ASSERT_TRUE(testing::settled(window.form));
        EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), step.focusAfter);
        EXPECT_EQ(window.pressedPreset(), step.pressedAfter);
        EXPECT_EQ(window.tone.requests, step.tones);
    }
}

// The context menu that a right click in a box opens, its entries without
// their shortcuts, separators left out.
QStringList contextMenuOf(QWidget& form, QLineEdit& box)
{
    QWindow* window = form.windowHandle();
    const QPoint at = box.mapTo(&form, box.rect().center());
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    QStringList entries;
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                         kDeadlineMs)) {
        return entries;
    }
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) {
        return entries;
    }
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            entries << action->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
    menu->close();
    return entries;
}

struct LanguageRow
{
    const char* locale;
    bool catalogue;
    std::vector<const char*> menu; // empty: not looked at
};

const std::vector<LanguageRow> kLanguages = {
    {"fr_FR.UTF-8",
     true,
     {"&Annuler", "&Rétablir", "Co&uper", "Cop&ier", "Co&ller", "Supprimer", "Tout sélectionner"}},
    {"C.UTF-8", false, {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}},
    {"en_US.UTF-8", true, {"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}},
    // A language written right to left: the window is not mirrored (the flat
    // box keeps its square at the left of its caption).
    {"he_IL.UTF-8", true, {}},
};

TEST(AccessTest, QtsOwnTextsFollowTheLanguageAndTheProgramsStayFrench)
{
    for (const LanguageRow& row : kLanguages) {
        SCOPED_TRACE(row.locale);
        EXPECT_EQ(installQtTranslations(*qApp, QLocale(QString::fromLatin1(row.locale))),
                  row.catalogue);
        {
            Window window;
            for (const char* box : {"txtNote", "txtFreq"}) {
                SCOPED_TRACE(box);
                QStringList expected;
                for (const char* entry : row.menu) {
                    expected << QString::fromUtf8(entry);
                }
                const QStringList menu =
                    contextMenuOf(window.form, *window.control<QLineEdit>(box));
                EXPECT_EQ(menu.size(), 7) << menu.join(u'|').toStdString();
                if (!expected.isEmpty()) {
                    EXPECT_EQ(menu, expected) << menu.join(u'|').toStdString();
                }
            }
            EXPECT_EQ(window.form.windowTitle(), QStringLiteral("Calcul de fréquence"));
            EXPECT_EQ(window.control("txtNote")->toolTip(),
                      QStringLiteral("A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour l'octave"));
            EXPECT_EQ(window.preset(2)->text(), QStringLiteral("D"));
            EXPECT_EQ(window.preset(2)->toolTip(), QStringLiteral("ré (guitare)"));
            EXPECT_EQ(window.form.layoutDirection(), Qt::LeftToRight);
        }
        qDeleteAll(qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly));
    }
}

} // namespace
} // namespace diapason
