// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's input while a tone sounds, on real widgets: two boxes and a
// button watched as the window watches its controls, over the window's
// logic with a tone output that ends its tones when the test says.

#include "heldinput.h"

#include "fakes.h"
#include "formlogic.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace diapason {
namespace {

using testing::CLocaleNumbers;
using testing::InMemoryPanel;
using testing::RecordingMessages;
using testing::RecordingTimer;
using testing::RecordingTone;

// The key presses that reach a control past the filters installed after
// this one (as HeldInput's are, which run first).
class Arrivals final : public QObject
{
public:
    std::vector<int> pressed;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            pressed.push_back(static_cast<QKeyEvent*>(event)->key());
        }
        return false;
    }
};

class HeldInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window.resize(300, 100);
        m_note->setGeometry(0, 0, 100, 20);
        m_freq->setGeometry(0, 30, 100, 20);
        m_button->setGeometry(0, 60, 100, 20);
        m_note->installEventFilter(&m_atNote);
        m_freq->installEventFilter(&m_atFreq);
        m_button->installEventFilter(&m_atButton);
        // The button sounds a tone, as the loudspeaker does.
        QObject::connect(m_button, &QPushButton::clicked, &m_window, [this] {
            ++m_clicks;
            m_logic.raise("cmdBeep", FormEvent::Click);
        });
        m_held->watchBox(*m_note);
        m_held->watchBox(*m_freq);
        m_held->watchButton(*m_button);
        m_logic.load();
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_note->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), m_note);
    }

    // A tone from the loudspeaker, sounding until ended.
    void sound()
    {
        m_logic.raise("cmdBeep", FormEvent::Click);
        ASSERT_EQ(m_tone.unreported(), 1);
        ASSERT_TRUE(m_logic.holding());
    }

    // Ends the tone that sounds, and those that what waited for it sounds
    // in turn, until nothing waits.
    void endTones()
    {
        for (int round = 0; round < 10 && m_logic.holding(); ++round) {
            m_tone.endTones();
        }
        ASSERT_FALSE(m_logic.holding());
    }

    // A key typed as the keyboard gives it: to the control with the focus.
    static void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // A click at a box's right end, where it puts the caret.
    static void clickEnd(QLineEdit* box)
    {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                          QPoint(box->width() - 3, box->height() / 2));
    }

    InMemoryPanel m_panel;
    RecordingTone m_tone;
    CLocaleNumbers m_numbers;
    RecordingMessages m_messages;
    RecordingTimer m_timer;
    FormLogic m_logic{m_panel, m_tone, m_numbers, m_messages, m_timer};
    Arrivals m_atNote;
    Arrivals m_atFreq;
    Arrivals m_atButton;
    // After the logic and the filters, which outlive what it owns.
    QWidget m_window;
    QLineEdit* m_note = new QLineEdit(QStringLiteral("A4"), &m_window);
    QLineEdit* m_freq = new QLineEdit(QStringLiteral("440"), &m_window);
    QPushButton* m_button = new QPushButton(QStringLiteral("Écouter"), &m_window);
    HeldInput* m_held = new HeldInput(m_logic, &m_window);
    int m_clicks = 0;
};

// A key pressed on a control while a tone sounds and nothing waits: whether
// it reaches the control at once. A key that waits reaches it once, after
// the tone.
struct KeyRow
{
    const char* tag;
    bool onButton;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool atOnce;
};

void PrintTo(const KeyRow& row, std::ostream* out) { *out << row.tag; }

class HeldKeys : public HeldInputTest, public ::testing::WithParamInterface<KeyRow>
{
};

TEST_P(HeldKeys, ReachTheControlAtOnceOnlyWhenTheyRunNoHandler)
{
    const KeyRow& row = GetParam();
    QWidget* const control = row.onButton ? static_cast<QWidget*>(m_button) : m_note;
    Arrivals& arrivals = row.onButton ? m_atButton : m_atNote;
    control->setFocus();
    sound();
    // QTest presses a row's modifiers before its key: only the key counts.
    const auto arrived = [&] {
        return std::count(arrivals.pressed.begin(), arrivals.pressed.end(), row.key);
    };
    QTest::keyPress(control, row.key, row.modifiers);
    EXPECT_EQ(arrived(), row.atOnce ? 1 : 0);
    QTest::keyRelease(control, row.key, row.modifiers);
    endTones();
    EXPECT_EQ(arrived(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HeldKeys,
    ::testing::Values(
        KeyRow{"a_digit_in_a_box_waits", false, Qt::Key_5, Qt::NoModifier, false},
        KeyRow{"Backspace_waits", false, Qt::Key_Backspace, Qt::NoModifier, false},
        KeyRow{"a_paste_waits", false, Qt::Key_V, Qt::ControlModifier, false},
        KeyRow{"Space_on_the_button_waits", true, Qt::Key_Space, Qt::NoModifier, false},
        KeyRow{"Shift_alone_goes_on", false, Qt::Key_Shift, Qt::NoModifier, true},
        KeyRow{"Control_alone_goes_on_at_the_button", true, Qt::Key_Control, Qt::NoModifier, true},
        KeyRow{"Tab_goes_on", false, Qt::Key_Tab, Qt::NoModifier, true},
        KeyRow{"Shift_Tab_goes_on", false, Qt::Key_Backtab, Qt::ShiftModifier, true},
        KeyRow{"Tab_goes_on_at_the_button", true, Qt::Key_Tab, Qt::NoModifier, true},
        KeyRow{"Left_goes_on", false, Qt::Key_Left, Qt::NoModifier, true},
        KeyRow{"Shift_Home_selects_at_once", false, Qt::Key_Home, Qt::ShiftModifier, true},
        KeyRow{"a_copy_goes_on", false, Qt::Key_C, Qt::ControlModifier, true},
        KeyRow{"select_all_goes_on", false, Qt::Key_A, Qt::ControlModifier, true}),
    [](const ::testing::TestParamInfo<KeyRow>& row) { return std::string(row.param.tag); });

TEST_F(HeldInputTest, KeysTypedDuringAToneLandAfterItInTheirOrder)
{
    m_note->setCursorPosition(2);
    sound();
    type(Qt::Key_5);
    type(Qt::Key_Left);
    type(Qt::Key_0);
    EXPECT_EQ(m_note->text(), QStringLiteral("A4")) << "a key reached the box during the tone";
    EXPECT_EQ(m_note->cursorPosition(), 2) << "the caret moved behind a waiting key";

    endTones();
    // The caret's move after the first key, the second key after the move.
    EXPECT_EQ(m_note->text(), QStringLiteral("A405"));
    EXPECT_EQ(m_note->cursorPosition(), 3);
}

TEST_F(HeldInputTest, ACaretsMoveGoesOnDuringAToneUnlessInputWaits)
{
    m_note->setCursorPosition(2);
    sound();
    type(Qt::Key_Home);
    EXPECT_EQ(m_note->cursorPosition(), 0);
    type(Qt::Key_7);
    type(Qt::Key_End);
    EXPECT_EQ(m_note->cursorPosition(), 0) << "the move went ahead of the key before it";

    endTones();
    EXPECT_EQ(m_note->text(), QStringLiteral("7A4"));
    EXPECT_EQ(m_note->cursorPosition(), 3);
}

TEST_F(HeldInputTest, TabMovesTheFocusDuringAToneUnlessInputWaits)
{
    sound();
    type(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), m_freq);
    m_freq->setCursorPosition(3);
    type(Qt::Key_9);
    type(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), m_freq) << "Shift+Tab went ahead of the key before it";

    endTones();
    EXPECT_EQ(m_freq->text(), QStringLiteral("4409"));
    EXPECT_EQ(m_note->text(), QStringLiteral("A4"));
    EXPECT_EQ(QApplication::focusWidget(), m_note);
}

TEST_F(HeldInputTest, AKeysReleaseFollowsItsPressThatWentThrough)
{
    m_button->setFocus();
    QTest::keyPress(m_button, Qt::Key_Space);
    EXPECT_TRUE(m_button->isDown());
    sound();
    QTest::keyRelease(m_button, Qt::Key_Space);
    EXPECT_FALSE(m_button->isDown()) << "the release waited though its press went through";
    EXPECT_EQ(m_clicks, 1);

    // Pressed during a tone, the button is pressed after it, whole.
    type(Qt::Key_Space);
    EXPECT_FALSE(m_button->isDown());
    EXPECT_EQ(m_clicks, 1);
    endTones();
    EXPECT_EQ(m_clicks, 2);
    EXPECT_FALSE(m_button->isDown());
}

TEST_F(HeldInputTest, AClickOnTheButtonDuringAToneIsDeliveredAfterIt)
{
    sound();
    QTest::mouseClick(m_button, Qt::LeftButton);
    EXPECT_EQ(m_clicks, 0);
    EXPECT_FALSE(m_button->isDown());

    endTones();
    EXPECT_EQ(m_clicks, 1);
    // The loudspeaker's tone, then the one the waiting click sounded.
    EXPECT_EQ(m_tone.requests, (std::vector<testing::ToneRequest>{{440, 200}, {440, 200}}));
}

TEST_F(HeldInputTest, AKeptKeyGoesToTheBoxWithTheFocusWhenItsTurnComes)
{
    m_freq->setFocus();
    m_freq->setCursorPosition(3);
    sound();
    // A key in the frequency box, a click in the note box, a key: the click
    // waits behind the first key, and the second key is typed while the
    // focus is still in the frequency box.
    type(Qt::Key_2);
    clickEnd(m_note);
    type(Qt::Key_5);
    EXPECT_EQ(QApplication::focusWidget(), m_freq) << "the waiting click moved the focus";

    endTones();
    EXPECT_EQ(m_freq->text(), QStringLiteral("4402"));
    EXPECT_EQ(m_note->text(), QStringLiteral("A45"));
    EXPECT_EQ(QApplication::focusWidget(), m_note);
}

TEST_F(HeldInputTest, NothingWaitsWhenNoToneSounds)
{
    m_note->setCursorPosition(2);
    type(Qt::Key_5);
    EXPECT_EQ(m_note->text(), QStringLiteral("A45"));
    QTest::mouseClick(m_button, Qt::LeftButton);
    EXPECT_EQ(m_clicks, 1);
}

} // namespace
} // namespace diapason
