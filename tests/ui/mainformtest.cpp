// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window, offscreen, with a recording tone output: its controls as
// designed, and the user's keys and clicks going through to the converter.

#include "mainform.h"

#include "converter.h"
#include "fakes.h"
#include "loopreports.h"
#include "modalboxes.h"
#include "windowdesign.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace diapason {
namespace {

using testing::kEndLoop;
using testing::loopPiece;
using testing::ModalBoxCloser;
using testing::RecordingTone;
using testing::ToneRequest;

// An upper bound on each wait, in milliseconds. qWaitFor returns as soon as its condition holds,
// so a passing test does not spend this time; it is used up when something fails to happen.
constexpr int kDeadlineMs = 5000;

// GoogleTest builds a new fixture for each test, so every test starts with its own window and an
// empty record of tones. Tests act through click() and retype(), which wait for the tone's report,
// then compare the controls and tone.requests with the expected values.
class MainFormTest : public ::testing::Test
{
protected:
    // The window has to be active, not just shown, because focusWidget() is null while no window
    // of the program is active and the keyboard tests send their keys there. A fatal failure here
    // keeps the test's body from running.
    void SetUp() override
    {
        // The test of the error message expects this name as the box's title.
        QCoreApplication::setApplicationName(QStringLiteral("Diapason"));
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // Looks the control up by object name and by class, so a control of another class counts as
    // missing. A miss records a failure with the name and returns null, without ending the test;
    // callers that go on to use the pointer need a name that exists.
    template <typename W = QWidget>
    W* control(const char* name)
    {
        auto* widget = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* txtNote() { return control<QLineEdit>("txtNote"); }
    QLineEdit* txtFreq() { return control<QLineEdit>("txtFreq"); }
    QLabel* labelNote() { return control<QLabel>("labelNote"); }
    QLabel* labelFreq() { return control<QLabel>("labelFreq"); }
    QCheckBox* chkBemol() { return control<QCheckBox>("chkBemol"); }
    QPushButton* chkboucle() { return control<QPushButton>("chkboucle"); }
    // The index runs from 0 to 5 and is the digit at the end of the object name. The joined string
    // lives until the call has returned, by which time control() has made its own QString from it.
    QPushButton* preset(int index)
    {
        return control<QPushButton>(("optNote" + std::to_string(index)).c_str());
    }

    // For tests that look at the window once the tone is over. Those that check what is there
    // directly after the click call QTest::mouseClick themselves.
    void click(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }

    // Replaces the box's text by real keys, as a user selecting it all would.
    void retype(QLineEdit* box, const char* keys)
    {
        // Selecting everything first makes the first key replace the old text, so the box is not
        // emptied on the way. Each further key is a change of its own: "220" passes through "2"
        // and "22".
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromUtf8(keys));
        settle();
    }

    // Until the tones have ended and what waited for them has been taken;
    // while the loop plays, not at all.
    void settle()
    {
        // The toggle is looked at after the click, so pushing it in returns at once instead of
        // waiting on a loop that goes on by itself. A failure here leaves this helper, not the
        // test that called it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form.holding() || chkboucle()->isChecked(); },
                                    kDeadlineMs));
    }

    // Has the window paint itself into an image with its children, so a test reads pixels at
    // window coordinates.
    QImage picture() { return form.grab().toImage(); }

    // The order of these three matters. The window is built on the tone, so the tone comes first
    // and is destroyed last; the reports need both, since they hook the tone and post on the
    // window.
    RecordingTone tone;
    MainForm form{tone};
    testing::ReportsOnEventLoop reports{tone, form};
};

using design::Control;

// A string_view need not end in a null character, so its length is passed along with its data.
QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// QRect's four-number constructor takes left, top, width and height, the same order as the
// design's place.
QRect placeOf(const Control& control)
{
    return {control.place.left, control.place.top, control.place.width, control.place.height};
}

// The name must be one of the design's controls, as the result of the lookup is used directly.
QString designText(const char* name) { return fromUtf8(design::findControl(name)->text); }

// What each control is made of in Qt, and where its palette keeps the
// design's text and ground colours (kNone: the colour scheme's, left alone;
// a label's ground is the window's picture, which it never fills).
constexpr std::uint32_t kNone = 0xFF000000u;

// One row for each control. kNone has bits above the 24 of a colour, so it cannot be mistaken for
// a real one, not even for black, and the comparison is left out where it stands.
struct Made
{
    const char* name;
    const char* widgetClass;
    // Buttons have no alignment of their own: the style centres a face's
    // contents and puts a check box's caption beside its box.
    std::optional<Qt::Alignment> alignment;
    // The role depends on the kind of control: boxes draw Text on Base, buttons ButtonText on
    // Button, and labels and the check box WindowText on Window.
    QPalette::ColorRole textRole;
    std::uint32_t text;
    QPalette::ColorRole groundRole;
    std::uint32_t ground;
    bool fillsItsGround;
};

constexpr Qt::Alignment kCentredBox = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kCentredLabel = Qt::AlignHCenter | Qt::AlignTop;

// A control added to the design needs a row here too, or the count check in the next test fails.
// The two text boxes differ on purpose in the table: txtNote has a fixed white ground, while
// txtFreq keeps the scheme's.
const std::vector<Made> kMade = {
    {"txtNote", "QLineEdit", kCentredBox, QPalette::Text, kNone, QPalette::Base, 0xFFFFFF, true},
    {"cmdNoteToFreq", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button,
     0xE0E0E0, false},
    {"labelNote", "QLabel", kCentredLabel, QPalette::WindowText, 0xFFFFC0, QPalette::Window, kNone,
     false},
    {"labelFreq", "QLabel", kCentredLabel, QPalette::WindowText, 0xFFFFC0, QPalette::Window, kNone,
     false},
    {"Label2", "QLabel", Qt::AlignLeft | Qt::AlignTop, QPalette::WindowText, 0xFFFFC0,
     QPalette::Window, kNone, false},
    {"chkBemol", "QCheckBox", std::nullopt, QPalette::WindowText, 0xFFFFC0, QPalette::Window,
     0x4A4F9D, true},
    {"txtFreq", "QLineEdit", kCentredBox, QPalette::Text, kNone, QPalette::Base, kNone, true},
    {"cmdFreqToNote", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button,
     0xE0E0E0, false},
    {"cmdBeep", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"chkboucle", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"optNote0", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"optNote1", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"optNote2", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"optNote3", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"optNote4", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
    {"optNote5", "QPushButton", std::nullopt, QPalette::ButtonText, kNone, QPalette::Button, kNone,
     false},
};

// QWidget has no text of its own, so each class is tried in turn; QAbstractButton covers both the
// push buttons and the check box. A widget of another class gives a null string, which compares
// equal to an empty design text.
QString shownText(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
        return box->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    return {};
}

// Buttons give nullopt, which matches the rows of kMade that have no alignment. Two optionals are
// equal when both are empty or both hold the same value, so a label or box cannot pass against an
// empty row.
std::optional<Qt::Alignment> alignmentOf(const QWidget* widget)
{
    if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
        return box->alignment();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->alignment();
    }
    return std::nullopt;
}

TEST_F(MainFormTest, ControlsStandWhereDesignedWithTheirTextsAndTooltips)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Calcul de fréquence"));
    // Smaller than the background picture, which has 280 columns and 74 rows: the last 38 columns
    // and 5 rows are cut off until the window is enlarged.
    EXPECT_EQ(form.size(), QSize(242, 69));
    EXPECT_FALSE(form.windowIcon().isNull());

    // With equal counts and each row looked up in the design by its own name, no designed control
    // is left unchecked.
    ASSERT_EQ(kMade.size(), design::kControls.size());
    for (const Made& made : kMade) {
        SCOPED_TRACE(made.name);
        const Control& row = *design::findControl(made.name);
        const QWidget* widget = control(made.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(made.widgetClass));
        EXPECT_EQ(widget->geometry(), placeOf(row));
        EXPECT_EQ(shownText(widget), fromUtf8(row.text));
        EXPECT_EQ(widget->toolTip(), fromUtf8(row.tooltip));
        EXPECT_EQ(alignmentOf(widget), made.alignment);
        if (made.text != kNone) {
            // rgb() carries the alpha in its top byte, 0xFF for an opaque colour. The mask drops
            // it, so 0xFFFFFFC0 becomes 0xFFFFC0 and can be compared with the table.
            EXPECT_EQ(widget->palette().color(made.textRole).rgb() & 0xFFFFFFu, made.text);
        }
        if (made.ground != kNone) {
            EXPECT_EQ(widget->palette().color(made.groundRole).rgb() & 0xFFFFFFu, made.ground);
        }
        // Through a string_view the characters are compared; two plain pointers would be compared
        // by address.
        if (made.widgetClass == std::string_view("QLabel")) {
            EXPECT_FALSE(widget->autoFillBackground()) << "the picture shows through";
        }
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(widget->isEnabled());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // A label left at its default format would guess whether its text is markup, and could
            // then show a caption differently from the way it is written.
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_TRUE(label->wordWrap());
        }
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            // Enter and Escape press nothing.
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }
    }

    const auto* timer = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    // Milliseconds. The loop tests rely on this pace and check that it is back after the first
    // tick.
    EXPECT_EQ(timer->interval(), 10);
    EXPECT_FALSE(timer->isActive()) << "asleep while the loop is off";
}

TEST_F(MainFormTest, OnlyTheToggleAndThePresetsStayPushedIn)
{
    EXPECT_TRUE(chkboucle()->isCheckable());
    for (const char* name : {"cmdNoteToFreq", "cmdFreqToNote", "cmdBeep"}) {
        EXPECT_FALSE(control<QPushButton>(name)->isCheckable()) << name;
    }
    const auto* group = form.findChild<QButtonGroup*>(QStringLiteral("optNote"));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(preset(i)->isCheckable());
        // The group's ids are the same numbers as the digits in the object names, so an index
        // means the same button both ways.
        EXPECT_EQ(group->id(preset(i)), i);
    }
}

// The desktop's font may be larger than the one the layout was drawn for
// (DejaVu Sans 9 pt cut "Note A0 à G9" to "Note A0 à" and "bémol" to "bémo").
TEST_F(MainFormTest, DesignCaptionsReadWholeInTheirFixedSizes)
{
    // heightForWidth gives the height the wrapped caption needs at the label's fixed width. With
    // too large a font a word moves to one more line, the height needed exceeds the label's, and
    // the check fails.
    for (const char* name : {"labelNote", "labelFreq", "Label2"}) {
        const QLabel* label = control<QLabel>(name);
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name;
    }
    // The room the style leaves the caption beside the box, focus frame aside.
    QStyleOptionButton option;
    // Copies the font, rectangle and state of the real check box into the option, so the style
    // measures the same thing it would paint.
    option.initFrom(chkBemol());
    option.text = chkBemol()->text();
    const QRect captionRoom =
        chkBemol()->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, chkBemol());
    EXPECT_LE(chkBemol()->fontMetrics().horizontalAdvance(chkBemol()->text()), captionRoom.width());
    for (const char* name : {"optNote0", "optNote3"}) {
        const auto* button = control<QPushButton>(name);
        EXPECT_LE(button->fontMetrics().height(), button->height()) << name;
    }
}

// childAt returns the topmost child at a point, so where two controls overlap it tells which one
// lies above. The last point is one that the label has to itself.
TEST_F(MainFormTest, LabelsLieBeneathTheControlsTheyTouch)
{
    // The lowest row of labelNote, y = 16, runs under the note box and the
    // left arrow.
    EXPECT_EQ(form.childAt(10, 16), txtNote());
    EXPECT_EQ(form.childAt(70, 16), control("cmdFreqToNote"));
    EXPECT_EQ(form.childAt(30, 5), labelNote());
}

TEST_F(MainFormTest, StartsAsDesignedInSilenceWithLiveConversionOn)
{
    // The first control of the Tab order; the two Tab tests count their stops from here.
    EXPECT_EQ(QApplication::focusWidget(), txtNote());
    // Load converts nothing: the design texts stay.
    EXPECT_EQ(txtNote()->text(), designText("txtNote"));
    EXPECT_EQ(txtFreq()->text(), designText("txtFreq"));
    EXPECT_EQ(labelNote()->text(), designText("labelNote"));
    EXPECT_EQ(labelFreq()->text(), designText("labelFreq"));
    EXPECT_FALSE(chkBemol()->isChecked());
    EXPECT_FALSE(chkboucle()->isChecked());
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(preset(i)->isChecked()) << i;
    }
    EXPECT_TRUE(tone.requests.empty());
    EXPECT_TRUE(form.converter().autoConvert());
}

// The labels never take the focus, and the preset group is one stop, at its
// first button while none has been pressed.
TEST_F(MainFormTest, TabVisitsTheControlsInDesignOrderThenComesBack)
{
    // The focus starts in txtNote, so that box comes last: eight Tabs make the full round and end
    // where they began.
    const std::vector<std::string> expected = {"cmdNoteToFreq", "chkBemol", "txtFreq",
                                               "cmdFreqToNote", "cmdBeep",  "chkboucle",
                                               "optNote0",      "txtNote"};
    std::vector<std::string> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(visited, expected);
    EXPECT_TRUE(tone.requests.empty());
}

// The same round as in the test before, but with B pushed in the group is entered at optNote4
// instead of optNote0, still as a single stop.
TEST_F(MainFormTest, ThePresetGroupIsOneTabStopAtTheButtonLastUsed)
{
    click(preset(4));
    txtNote()->setFocus();
    std::vector<std::string> visited;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(visited,
              (std::vector<std::string>{"cmdNoteToFreq", "chkBemol", "txtFreq", "cmdFreqToNote",
                                        "cmdBeep", "chkboucle", "optNote4", "txtNote"}));
}

TEST_F(MainFormTest, EnterAndEscapePressNoButton)
{
    for (const char* name : {"txtNote", "cmdNoteToFreq", "cmdBeep", "optNote0"}) {
        SCOPED_TRACE(name);
        QWidget* focused = control(name);
        focused->setFocus();
        // Return is the main key and Enter the one on the number pad. Qt gives them different
        // codes, so both are tried.
        QTest::keyClick(focused, Qt::Key_Return);
        QTest::keyClick(focused, Qt::Key_Enter);
        QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_TRUE(tone.requests.empty());
        EXPECT_FALSE(preset(0)->isChecked());
        // Each check catches another button: cmdNoteToFreq would change this caption to "Note : la
        // 4", optNote0 would stay pushed in, and a conversion or the beep would leave a request.
        EXPECT_EQ(labelFreq()->text(), QStringLiteral("Fréquence"));
    }
}

TEST_F(MainFormTest, TypingANoteGivesItsFrequencyAndOneTone)
{
    retype(txtNote(), "A5");

    EXPECT_EQ(txtNote()->text(), QStringLiteral("A5"));
    EXPECT_EQ(txtFreq()->text(), QStringLiteral("880"));
    EXPECT_EQ(labelFreq()->text(), QStringLiteral("Note : la 5"));
    // One tone for two keys: the lone "A" on the way is not yet a note and asks for none. An
    // octave above A4's 440 Hz is 880 Hz.
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{880, 200}}));
    EXPECT_TRUE(form.converter().autoConvert());
}

TEST_F(MainFormTest, TypingAFrequencyGivesItsNoteWithOneToneForEachKey)
{
    retype(txtFreq(), "220");

    EXPECT_EQ(txtFreq()->text(), QStringLiteral("220"));
    EXPECT_EQ(txtNote()->text(), QStringLiteral("A3"));
    EXPECT_EQ(labelNote()->text(), QStringLiteral("(220 Hz)"));
    EXPECT_FALSE(chkBemol()->isChecked());
    // Each of the three texts is already a number, so each key converts and sounds in its turn,
    // unlike a note, which needs both its characters.
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{2, 200}, {22, 200}, {220, 200}}));
    EXPECT_EQ(labelFreq()->text(), QStringLiteral("Fréquence"))
        << "only note to frequency writes it";
}

TEST_F(MainFormTest, AFrequencyOnABlackKeyChecksTheFlatBox)
{
    // The tones for "4" and "46" are cleared away so that the last key's alone is left to compare.
    retype(txtFreq(), "46");
    tone.requests.clear();
    QTest::keyClick(txtFreq(), Qt::Key_6);

    // 466 Hz is one semitone above A4 (440 × 2^(1/12) ≈ 466.2), that is B flat. The box shows the
    // letter and octave, and the flat is told by the check box.
    EXPECT_EQ(txtNote()->text(), QStringLiteral("B4"));
    EXPECT_TRUE(chkBemol()->isChecked());
    EXPECT_EQ(labelNote()->text(), QStringLiteral("(466 Hz)"));
    EXPECT_EQ(txtFreq()->text(), QStringLiteral("466")) << "the nested run changed nothing";
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{466, 200}}));
}

TEST_F(MainFormTest, CaretStaysWhereTheUserTypesWhileTheNoteIsRewritten)
{
    // Takes the "A" out of the starting "A4" and leaves "4" with the caret before it. That is not
    // a note, so it asks for no tone and the list below holds the one for G4.
    QTest::keyClick(txtNote(), Qt::Key_Home);
    QTest::keyClick(txtNote(), Qt::Key_Delete);
    ASSERT_EQ(txtNote()->text(), QStringLiteral("4"));
    EXPECT_EQ(txtNote()->cursorPosition(), 0);

    QTest::keyClick(txtNote(), 'G');

    EXPECT_EQ(txtNote()->text(), QStringLiteral("G4"));
    // QLineEdit::setText puts the caret at the end, which would be 2 here. It has to stay at 1,
    // just after the letter typed.
    EXPECT_EQ(txtNote()->cursorPosition(), 1);
    EXPECT_EQ(txtFreq()->text(), QStringLiteral("392"));
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{392, 200}}));
}

TEST_F(MainFormTest, ASelectionStaysWhenAConversionWritesTheTextTheBoxHolds)
{
    // Selects the second character of "440". Writing the box again with setText would drop the
    // selection even if the text were the same, so a selection that survives shows that the box
    // was left alone.
    txtFreq()->setSelection(1, 1);
    std::vector<QString> changes;
    QObject::connect(txtFreq(), &QLineEdit::textChanged,
                     [&changes](const QString& text) { changes.push_back(text); });

    QTest::mouseClick(control<QPushButton>("cmdNoteToFreq"), Qt::LeftButton);

    EXPECT_EQ(txtFreq()->text(), QStringLiteral("440"));
    EXPECT_EQ(txtFreq()->selectionStart(), 1);
    EXPECT_EQ(txtFreq()->selectedText(), QStringLiteral("4"));
    EXPECT_TRUE(changes.empty()) << "no write, so no Change";
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{440, 200}}));
}

TEST_F(MainFormTest, ClickingTheFlatBoxConvertsWithAndWithoutTheFlat)
{
    click(chkBemol());
    EXPECT_TRUE(chkBemol()->isChecked());
    // One semitone below A4: 440 / 2^(1/12) ≈ 415.3, shown as 415. The second click takes the flat
    // away and gives 440 again.
    EXPECT_EQ(txtFreq()->text(), QStringLiteral("415"));
    EXPECT_EQ(labelFreq()->text(), QStringLiteral("Note : la 4 (bémol)"));

    click(chkBemol());
    EXPECT_FALSE(chkBemol()->isChecked());
    EXPECT_EQ(txtFreq()->text(), QStringLiteral("440"));
    EXPECT_EQ(labelFreq()->text(), QStringLiteral("Note : la 4"));

    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{415, 200}, {440, 200}}));
}

// "Fréquence" and "Note A0 à G9" are the captions the window starts with, so a row also says which
// caption a button leaves alone. The two conversions change one each, the beep neither.
struct ButtonRow
{
    const char* button;
    const char* freqCaption;
    const char* noteCaption;
};

const std::vector<ButtonRow> kButtons = {
    {"cmdNoteToFreq", "Note : la 4", "Note A0 à G9"},
    {"cmdFreqToNote", "Fréquence", "(440 Hz)"},
    {"cmdBeep", "Fréquence", "Note A0 à G9"},
};

TEST_F(MainFormTest, EachButtonRunsItsProcedureWithOneTone)
{
    for (const auto& row : kButtons) {
        SCOPED_TRACE(row.button);
        // A window of its own for each button, since a caption changed by one row would hide what
        // the next one does. All of them ask the fixture's tone, so its list is cleared before the
        // click.
        MainForm fresh{tone};
        fresh.show();
        tone.requests.clear();

        QTest::mouseClick(fresh.findChild<QPushButton*>(QString::fromLatin1(row.button)),
                          Qt::LeftButton);

        EXPECT_EQ(fresh.findChild<QLabel*>(QStringLiteral("labelFreq"))->text(),
                  QString::fromUtf8(row.freqCaption));
        EXPECT_EQ(fresh.findChild<QLabel*>(QStringLiteral("labelNote"))->text(),
                  QString::fromUtf8(row.noteCaption));
        EXPECT_EQ(fresh.findChild<QLineEdit*>(QStringLiteral("txtNote"))->text(),
                  QStringLiteral("A4"));
        EXPECT_EQ(fresh.findChild<QLineEdit*>(QStringLiteral("txtFreq"))->text(),
                  QStringLiteral("440"));
        // The starting texts agree with each other, A4 and 440, so both conversions and the beep
        // end at the same pitch.
        EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{440, 200}}));
        EXPECT_TRUE(fresh.converter().autoConvert());
    }
}

struct PresetRow
{
    int index;
    const char* freq;
    const char* note;
    const char* noteCaption;
    std::int32_t hz;
};

// The frequencies are the equal-tempered ones, rounded. E3 lies 17 semitones below A4: 440 ×
// 2^(-17/12) ≈ 164.8, so 165. E5 lies 7 above: 440 × 2^(7/12) ≈ 659.3, so 659.
const std::vector<PresetRow> kPresetRows = {
    {0, "165", "E3", "(165 Hz)", 165}, {1, "220", "A3", "(220 Hz)", 220},
    {2, "294", "D4", "(294 Hz)", 294}, {3, "392", "G4", "(392 Hz)", 392},
    {4, "494", "B4", "(494 Hz)", 494}, {5, "659", "E5", "(659 Hz)", 659},
};

TEST_F(MainFormTest, EachPresetWritesItsStringConvertsAndSoundsOnce)
{
    for (const auto& row : kPresetRows) {
        SCOPED_TRACE(row.index);
        tone.requests.clear();

        click(preset(row.index));

        EXPECT_EQ(txtFreq()->text(), QString::fromLatin1(row.freq));
        EXPECT_EQ(txtNote()->text(), QString::fromLatin1(row.note));
        EXPECT_EQ(labelNote()->text(), QString::fromLatin1(row.noteCaption));
        EXPECT_FALSE(chkBemol()->isChecked());
        // Exactly one tone, although a preset writes the frequency box and the conversion then
        // writes the note: changes made by the program must not sound a second time.
        EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{{row.hz, 200}}));
        // Looks at all six buttons, so it also shows that the one pushed in by the row before has
        // come out.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(preset(i)->isChecked(), i == row.index) << "button " << i;
        }
    }
}

TEST_F(MainFormTest, ALetterInTheFrequencyShowsTheMessageOnceAndChangesNothing)
{
    retype(txtFreq(), "44");
    const QString note = txtNote()->text();
    const bool flat = chkBemol()->isChecked();
    tone.requests.clear();

    // Has to exist before the key is sent. The message box holds up keyClick until it is answered,
    // and the closer's timer is what answers it while the box waits.
    ModalBoxCloser closer;
    QTest::keyClick(txtFreq(), Qt::Key_A);

    // Fatal, because the next line reads the first element. A second message for the same key
    // would fail here too.
    ASSERT_EQ(closer.seen().size(), 1u);
    const testing::SeenBox& box = closer.seen()[0];
    EXPECT_EQ(box.text, QStringLiteral("Nombre erroné"));
    EXPECT_EQ(box.title, QStringLiteral("Diapason"));
    EXPECT_EQ(box.format, Qt::PlainText);
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_TRUE(box.hasOk);
    EXPECT_EQ(box.parent, &form);
    EXPECT_NE(box.modality, Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box is closed";

    EXPECT_EQ(txtFreq()->text(), QStringLiteral("44a"));
    // The letter stays in the frequency box, but the note, the flat and the caption are still
    // those of the last valid text, "44".
    EXPECT_EQ(txtNote()->text(), note);
    EXPECT_EQ(chkBemol()->isChecked(), flat);
    EXPECT_EQ(labelNote()->text(), QStringLiteral("(44 Hz)"));
    EXPECT_TRUE(tone.requests.empty());
    EXPECT_TRUE(form.converter().autoConvert());
}

// The loop's pieces, each reported once its time has passed, as the real
// output reports them.
class LoopTimerTest : public MainFormTest
{
protected:
    // The base class shows the window first. The timer is then found by its object name among the
    // window's children.
    void SetUp() override
    {
        MainFormTest::SetUp();
        timer = form.findChild<QTimer*>(QStringLiteral("Timer1"));
        ASSERT_NE(timer, nullptr);
        // Connected after the window's own: it counts the ticks of the
        // toolkit's timer that have ended.
        QObject::connect(timer, &QTimer::timeout, &form, [this] { ++ticks; });
        ASSERT_FALSE(timer->isActive());
    }

    // As the user's clicks during a piece.
    void clickLater()
    {
        // Queued, so the click is handled once control is back in the event loop and not in the
        // middle of the tone request from which this may be called.
        QPushButton* toggle = chkboucle();
        QMetaObject::invokeMethod(
            toggle, [toggle] { toggle->click(); }, Qt::QueuedConnection);
    }

    // Timer1 asleep and nothing sounding.
    bool asleep()
    {
        // Both conditions are needed: the timer is also stopped while a piece sounds, so on its
        // own it would not tell a pause between ticks from the end of the loop.
        return QTest::qWaitFor([&] { return !timer->isActive() && !form.holding(); }, kDeadlineMs);
    }

    // Counts the loop's pieces at one pitch; single tones, pieces at another pitch and kEndLoop
    // are left out.
    std::size_t pieces(int hz) const
    {
        return static_cast<std::size_t>(
            std::count(tone.requests.begin(), tone.requests.end(), loopPiece(hz)));
    }

    void closeDuringAPiece(const std::function<void()>& closeIt);

    // Built after the base class's members, so it replaces the hook set by the fixture's own
    // reports: from here on each report comes after a delay instead of at once.
    testing::ReportsOnEventLoop piecesTakeTime{tone, form, kPieceReportMs};
    QTimer* timer = nullptr;
    int ticks = 0;

    // Three times the timer's 10 ms interval. A timer left running during a piece would therefore
    // tick before the report, and the tests would notice.
    static constexpr int kPieceReportMs = 30;
};

TEST_F(LoopTimerTest, PlaysPiecesAtTheBoxsFrequencyOneAfterAnotherUntilReleased)
{
    click(chkboucle());
    ASSERT_TRUE(chkboucle()->isChecked());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pieces(440) >= 3; }, kDeadlineMs));
    // The toolkit's timer sleeps through each piece: the next piece comes
    // with the last one's report.
    EXPECT_FALSE(timer->isActive());
    // Compares with a list of the same length filled with one value, so every request so far must
    // be a piece at 440 Hz, with no end of the loop among them.
    EXPECT_EQ(tone.requests, std::vector<ToneRequest>(tone.requests.size(), loopPiece(440)));

    // Taken at the piece's end: the string, then pieces at its pitch.
    click(preset(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pieces(220) >= 2; }, kDeadlineMs));
    EXPECT_EQ(txtFreq()->text(), QStringLiteral("220"));

    tone.requests.clear();
    // The click waits for the piece under way, which ends, and none follows.
    click(chkboucle());
    ASSERT_TRUE(asleep());
    EXPECT_FALSE(chkboucle()->isChecked());
    // The piece under way was asked for before the list was cleared, so the end of the loop is all
    // that may follow.
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{kEndLoop}));
}

struct PushRow
{
    const char* how;
    std::function<void(QPushButton*)> push;
};

const std::vector<PushRow> kPushes = {
    {"click", [](QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }},
    {"space key",
     [](QPushButton* b) {
         // The space bar acts on the control that has the focus, so the toggle has to take it
         // first.
         b->setFocus();
         QTest::keyClick(b, Qt::Key_Space);
     }},
    {"screen reader's Toggle",
     [](QPushButton* b) {
         QAccessible::queryAccessibleInterface(b)->actionInterface()->doAction(
             QAccessibleActionInterface::toggleAction());
     }},
};

TEST_F(LoopTimerTest, PushingTheToggleInSoundsTheFirstPieceAtTheFirstTick)
{
    for (const auto& row : kPushes) {
        SCOPED_TRACE(row.how);
        tone.requests.clear();
        ticks = 0;
        // -1 stands for "no piece yet". The hook below stores the tick count at the first piece
        // and leaves it alone at later ones.
        int ticksBeforeFirstPiece = -1;
        tone.whilePlaying = [&] {
            if (ticksBeforeFirstPiece < 0) {
                ticksBeforeFirstPiece = ticks;
            }
        };

        row.push(chkboucle());
        ASSERT_TRUE(chkboucle()->isChecked());
        EXPECT_TRUE(timer->isActive());
        // At once: the events already waiting, not the timer's 10 ms.
        QCoreApplication::processEvents();
        // The report takes 30 ms, so this single pass over the waiting events has time for the
        // first piece but not for a second.
        ASSERT_EQ(tone.requests.size(), 1u) << "the first tick waited for the interval";
        // The counter goes up after the window's own handler has run, so a piece asked for within
        // the first tick still finds 0.
        EXPECT_EQ(ticksBeforeFirstPiece, 0);
        EXPECT_EQ(tone.requests.front(), loopPiece(440));
        EXPECT_EQ(timer->interval(), 10) << "from then on, its usual pace";

        click(chkboucle());
        ASSERT_TRUE(asleep());
        // The hook refers to a variable of this row and must be gone before the row ends.
        tone.whilePlaying = nullptr;
    }
}

TEST_F(LoopTimerTest, PushedInAndReleasedBeforeATickSoundsNothing)
{
    // With the toggle in, click() returns without waiting, so the second click comes before the
    // timer has had a chance to tick.
    click(chkboucle());
    click(chkboucle());
    EXPECT_TRUE(timer->isActive()) << "until the tick that finds it released";
    ASSERT_TRUE(asleep());
    // A single tick finds the toggle released and puts the timer to sleep. The end of the loop is
    // asked for even though no piece was.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{kEndLoop}));
}

TEST_F(LoopTimerTest, ReleasedDuringAPieceLetsItEndAndNoneFollows)
{
    tone.whilePlaying = [this] {
        tone.whilePlaying = nullptr;
        clickLater();
    };
    click(chkboucle());
    ASSERT_TRUE(asleep());
    EXPECT_FALSE(chkboucle()->isChecked());
    // The release comes while the first piece sounds. That piece is not cut short, and the next
    // request is the end of the loop, not another piece.
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{loopPiece(440), kEndLoop}));
}

// Two clicks queued during one piece cancel out: at the piece's end the toggle is in again, so the
// loop carries on and asks for no end.
TEST_F(LoopTimerTest, ReleasedAndPushedInAgainDuringAPieceGoesOn)
{
    tone.whilePlaying = [this] {
        tone.whilePlaying = nullptr;
        clickLater();
        clickLater();
    };
    click(chkboucle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pieces(440) >= 4; }, kDeadlineMs));
    EXPECT_TRUE(chkboucle()->isChecked());
    EXPECT_EQ(tone.requests, std::vector<ToneRequest>(tone.requests.size(), loopPiece(440)))
        << "the loop never ended";
}

// A close during a piece, the window's own or posted, ends the loop at the
// piece's end as a release does: faded out, and no piece after it.
void LoopTimerTest::closeDuringAPiece(const std::function<void()>& closeIt)
{
    click(chkboucle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pieces(440) >= 1; }, kDeadlineMs));
    // Leaves out the pieces asked for before the close, so the last check sees just what the close
    // brings about.
    tone.requests.clear();
    closeIt();
    // Gives a posted close its turn. Either way the window has now been told to close while the
    // piece, 30 ms long, is still sounding.
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.isHidden()) << "closed before the piece's end";
    // The window hides by itself after the piece's report, with no second call to close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isHidden(); }, kDeadlineMs));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(tone.requests, (std::vector<ToneRequest>{kEndLoop}))
        << "no piece once the window closes";
}

TEST_F(LoopTimerTest, TheWindowsCloseDuringAPieceEndsTheLoopAtItsEnd)
{
    closeDuringAPiece([this] { form.close(); });
}

// The same close, but delivered by the event loop instead of called straight from the test.
TEST_F(LoopTimerTest, APostedCloseDuringAPieceEndsTheLoopAtItsEnd)
{
    closeDuringAPiece([this] {
        QMetaObject::invokeMethod(
            &form, [this] { form.close(); }, Qt::QueuedConnection);
    });
}

TEST_F(MainFormTest, MarkupTypedIntoTheBoxesIsKeptLiterally)
{
    {
        // Lives for the frequency box's part alone. The note box is expected to bring up no
        // message, so nothing is there to answer one.
        ModalBoxCloser closer;
        retype(txtFreq(), "<b>1</b>");
        EXPECT_EQ(txtFreq()->text(), QStringLiteral("<b>1</b>"));
        EXPECT_EQ(txtFreq()->displayText(), QStringLiteral("<b>1</b>"));
        // One message for each text of one to five characters: "<" to "<b>1<".
        EXPECT_EQ(closer.seen().size(), 5u);
    }
    retype(txtNote(), "<i>A</i>4");
    // The note box keeps its first two characters, as typed.
    EXPECT_EQ(txtNote()->text(), QStringLiteral("<i"));
    EXPECT_EQ(labelFreq()->text(), QStringLiteral("Fréquence"));
    EXPECT_EQ(labelNote()->text(), QStringLiteral("Note A0 à G9"));
    EXPECT_TRUE(tone.requests.empty());
}

// The frequency box holds 32,767 characters whichever way text comes, and a
// box already full takes none more; with no limit, a megabyte pasted stayed
// in the idle window. (The note box is cut to two at every change; a screen
// reader's insertions: tests/platform.)
TEST_F(MainFormTest, TheFrequencyBoxHoldsAtMost32767CharactersHoweverTextComes)
{
    // One text exactly at the limit, for the box that is already full, and one well beyond it, for
    // the ways that bring all their text at once.
    const QString full(32767, QLatin1Char('4'));
    const QString tooLong(40000, QLatin1Char('4'));
    struct Way
    {
        const char* tag;
        std::function<void()> write;
        qsizetype length;
        // Tells a refused key from one that pushed out the last character: both leave 32,767
        // characters, but the "9" typed at the start would then stand first.
        QChar first;
    };
    const Way ways[] = {
        {"a paste",
         [&] {
             QGuiApplication::clipboard()->setText(tooLong);
             QTest::keyClick(txtFreq(), Qt::Key_V, Qt::ControlModifier);
         },
         32767, QLatin1Char('4')},
        {"a key typed into a full box",
         [&] {
             txtFreq()->setText(full);
             // setText leaves the caret at the end, so it is moved to the start, where the new key
             // would show in the first character.
             txtFreq()->setCursorPosition(0);
             QTest::keyClick(txtFreq(), Qt::Key_9);
         },
         32767, QLatin1Char('4')},
        {"a screen reader's text",
         [&] {
             QAccessible::queryAccessibleInterface(txtFreq())->setText(QAccessible::Value, tooLong);
         },
         32767, QLatin1Char('4')},
        {"the program's write", [&] { txtFreq()->setText(tooLong); }, 32767, QLatin1Char('4')},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.tag);
        // Starts each way from an empty box, so that no text left by the one before can pass for
        // its result.
        txtFreq()->clear();
        way.write();
        EXPECT_EQ(txtFreq()->text().size(), way.length);
        EXPECT_EQ(txtFreq()->text().front(), way.first);
    }
    EXPECT_TRUE(tone.requests.empty());
}

TEST_F(MainFormTest, ScreenReadersGetANameForEveryControlAndTheToggleStates)
{
    for (const Control& row : design::kControls) {
        const std::string name(row.name);
        SCOPED_TRACE(name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control(name.c_str()));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), fromUtf8(row.accessibleName));
    }

    // Asks for the state anew at each call, since the checks below compare it before and after
    // clicks.
    const auto checked = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->state().checked;
    };
    const auto checkable = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->state().checkable;
    };
    EXPECT_TRUE(checkable(chkboucle()));
    EXPECT_TRUE(checkable(chkBemol()));
    EXPECT_TRUE(checkable(preset(2)));
    EXPECT_FALSE(checked(chkboucle()));
    EXPECT_FALSE(checked(chkBemol()));
    click(chkBemol());
    EXPECT_TRUE(checked(chkBemol()));
    click(preset(2)); // D4: the conversion releases the flat box
    EXPECT_FALSE(checked(chkBemol()));
    EXPECT_TRUE(checked(preset(2)));
    // Last: the loop it starts holds what comes after it for each piece.
    click(chkboucle());
    EXPECT_TRUE(checked(chkboucle()));
}

// Compares channel by channel, limits included: with a tolerance of 1, a red of 0x4C accepts 0x4B
// to 0x4D. It leaves room for rounding when a picture is painted.
bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

TEST_F(MainFormTest, PicturesShowAtTheirNaturalSize)
{
    const QImage shot = picture();
    // Background, left part where the gradient is still flat.
    EXPECT_TRUE(near(shot.pixelColor(2, 68), QColor(0x4C, 0x51, 0xA2), 1));
    // The flat box on its own ground, close to the background beneath.
    EXPECT_EQ(shot.pixelColor(58, 42).rgb() & 0xFFFFFFu, 0x4A4F9Du);
    // The arrow picture (47 wide) is centred on a 25-wide button and cut at
    // the face: near the face's left edge its flat ground shows, not a
    // shrunken arrow.
    EXPECT_TRUE(near(shot.pixelColor(64 + 2, 16 + 10), QColor(0xC7, 0xC8, 0xCD), 1));
    EXPECT_TRUE(near(shot.pixelColor(64 + 2, 40 + 10), QColor(0xC7, 0xC8, 0xCD), 1));
}

// The window's icon at each size a desktop asks of it, drawn for that size:
// only the drawing's navy and white, where a size scaled from another would
// blend them at the edges, and a missing one would come scaled or empty.
TEST_F(MainFormTest, TheWindowIconIsSharpAtEachSizeItCarries)
{
    const QIcon icon = form.windowIcon();
    const QList<QSize> sizes = {{16, 16}, {32, 32}, {48, 48}, {64, 64}};
    EXPECT_EQ(icon.availableSizes(), sizes);
    for (const QSize& size : sizes) {
        // The ratio of 1.0 asks for exactly this many pixels, whatever the screen's scale.
        const QImage image = icon.pixmap(size, 1.0).toImage();
        ASSERT_EQ(image.size(), size);
        int navy = 0;
        int white = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Each comparison adds 0 or 1. qRgb makes an opaque colour, so a transparent pixel
                // counts for neither and the sum falls short.
                navy += pixel == qRgb(0x00, 0x00, 0x80);
                white += pixel == qRgb(0xFF, 0xFF, 0xFF);
            }
        }
        // The two counts must fill the square, 256 pixels at 16 by 16, so a single blended pixel
        // at an edge fails. The checks after it rule out a square of one colour.
        EXPECT_EQ(navy + white, size.width() * size.height()) << size.width() << " px";
        EXPECT_GT(navy, 0) << size.width() << " px";
        EXPECT_GT(white, 0) << size.width() << " px";
    }
}

TEST_F(MainFormTest, EnlargingTheWindowMovesNothingAndLeavesTheBackgroundAtItsSize)
{
    form.resize(400, 150);
    // The platform may apply the new size later, so the geometry is not read before it has
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(400, 150); }, kDeadlineMs));
    for (const Control& row : design::kControls) {
        const std::string name(row.name);
        EXPECT_EQ(control(name.c_str())->geometry(), placeOf(row)) << name;
    }
    const QImage shot = picture();
    // What the window paints where the picture does not reach; the points outside it must show
    // exactly this colour, neither a stretched nor a repeated picture.
    const QColor ownGround = form.palette().color(QPalette::Window);
    EXPECT_EQ(shot.pixelColor(300, 120), ownGround) << "beyond the picture";
    EXPECT_EQ(shot.pixelColor(100, 120), ownGround) << "below the picture's 74 rows";
    // These rows and columns belong to the picture but are cut off at the designed size of 242 by
    // 69; enlarging uncovers them.
    EXPECT_TRUE(near(shot.pixelColor(2, 72), QColor(0x4C, 0x51, 0xA2), 1)) << "rows 69 to 73";
    EXPECT_NE(shot.pixelColor(270, 30), ownGround) << "columns 242 to 279";
}

} // namespace
} // namespace diapason
