// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A text box as a screen reader reads it, on real widgets: every offset and
// every boundary answered (a spin hangs the test until CTest's deadline),
// the attribute runs, the selection, editing, and which selection events
// reach the screen reader.

#include "accessiblelineedit.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace diapason {
namespace {

using Boundary = QAccessible::TextBoundaryType;
constexpr Boundary kChar = QAccessible::CharBoundary;
constexpr Boundary kWord = QAccessible::WordBoundary;
constexpr Boundary kSentence = QAccessible::SentenceBoundary;
constexpr Boundary kLine = QAccessible::LineBoundary;
constexpr Boundary kParagraph = QAccessible::ParagraphBoundary;
// The expected answers for this boundary are the same as for a line or a paragraph: the whole text
// of the box.
constexpr Boundary kNone = QAccessible::NoBoundary;

// Upper limit for a wait on the focus. The wait ends as soon as its condition holds, so only a
// failing test takes this long.
constexpr int kDeadlineMs = 5000;

// What a reader records of every event that reaches the platform.
struct Heard
{
    // The widget's object name, which tells the two boxes apart in the expected lists.
    std::string box;
    // Start and end are end-exclusive offsets, or both -1 when the box had no selection as the
    // event arrived.
    int start;
    int end;
    friend bool operator==(const Heard&, const Heard&) = default;
};
// Global because an update handler is a plain function pointer and can carry no state of its own.
// It outlives each test, so whoever compares it must clear it first.
std::vector<Heard> g_heard;
// The program's filter, which passes on to record().
QAccessible::UpdateHandler g_filter = nullptr;

// Stands at the end of the handler chain. It reads the selection from the widget at the moment of
// delivery, not from the event, so an event that comes late is recorded with what the box holds by
// then.
void record(QAccessibleEvent* event)
{
    // Focus events come through the same chain; they are dropped here so that the expected lists
    // hold selection events alone.
    if (event->type() != QAccessible::TextSelectionChanged) {
        return;
    }
    const auto* box = qobject_cast<const QLineEdit*>(event->object());
    // The fatal assertion returns from this function, so the box is not dereferenced below when
    // the event belongs to some other kind of object.
    ASSERT_NE(box, nullptr);
    const bool any = box->hasSelectedText();
    g_heard.push_back({box->objectName().toStdString(), any ? box->selectionStart() : -1,
                       any ? box->selectionEnd() : -1});
}

// GoogleTest finds this through the namespace of Heard and uses it to print a failed comparison.
// It must stay in that namespace, or failures show raw bytes.
std::ostream& operator<<(std::ostream& out, const Heard& heard)
{
    return out << heard.box << " (" << heard.start << ", " << heard.end << ")";
}

// One window with two boxes, built anew for each test, while the handler chain and g_heard are
// shared by the whole suite. Tests reach a box's accessible interface through accessible() or
// textOf(), and those about focus or geometry call show() first.
class AccessibleLineEditTest : public testing::Test
{
protected:
    // Runs once, before the first test of the suite, since the update handler belongs to the
    // process and not to a window.
    static void SetUpTestSuite()
    {
        // The recorder stands where the platform's bridge would: the
        // program's filter passes on to it.
        QAccessible::installUpdateHandler(record);
        // Must come after record() is installed: the other way round, record() would be the
        // handler in force, and the tests would hear events that had not gone through the filter.
        installAccessibleLineEdits();
        // Installing a handler returns the previous one, so a null handler goes in for a moment to
        // learn the filter's address, and the next line puts the filter back.
        g_filter = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(g_filter);
    }

    AccessibleLineEditTest()
    {
        // These names are what record() copies into Heard::box, so they must match the ones in
        // kSelectionRows.
        note->setObjectName(QStringLiteral("txtNote"));
        freq->setObjectName(QStringLiteral("txtFreq"));
        // The name and the tool tip are read back as the accessible name and description in
        // NameRoleStatesAndActionsAreTheBoxs.
        note->setAccessibleName(QStringLiteral("note"));
        note->setToolTip(QStringLiteral("A = la"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(note);
        layout->addWidget(freq);
    }

    // Returns the interface that Qt keeps for the box; QAccessible owns it, so callers don't
    // delete it. The cast proves that the interface is the program's own class and not Qt's
    // standard one for a line edit. It is a non-fatal check because fatal assertions can't be used
    // in a function that returns a value.
    QAccessibleInterface* accessible(QLineEdit* box)
    {
        QAccessibleInterface* found = QAccessible::queryAccessibleInterface(box);
        EXPECT_NE(dynamic_cast<AccessibleLineEdit*>(found), nullptr);
        return found;
    }
    QAccessibleTextInterface* textOf(QLineEdit* box) { return accessible(box)->textInterface(); }

    // Needed before any test of focus or screen positions, since a widget has the focus only in an
    // active window. The fatal assertion ends show() alone; the calling test goes on with its next
    // line.
    void show()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Qt sends accessibility events only while a screen reader listens, and
    // none listens offscreen: the boxes' events are sent here as Qt sends
    // them, a selection event after each selection signal, the focus event
    // once the focus has moved (both boxes' focus events run before it).
    void sendEventsAsQtDoes()
    {
        for (QLineEdit* box : {note, freq}) {
            // The box is also the connection's context, so the connection ends with it. The lambda
            // copies the pointer because the loop variable is gone by the time a signal comes.
            QObject::connect(box, &QLineEdit::selectionChanged, box, [box] {
                QAccessibleTextSelectionEvent event(box, box->selectionStart(),
                                                    box->selectionEnd());
                // The filter is called directly, since QAccessible's own sending would drop the
                // event with no screen reader active. The event lives on the stack, so it is valid
                // only during this call.
                g_filter(&event);
            });
        }
        // The application outlives the window, so the window is given as context: without it, the
        // connections of earlier tests would stay and send each focus event more than once.
        QObject::connect(qApp, &QApplication::focusChanged, &window, [](QWidget*, QWidget* now) {
            // The focus widget is null when the focus leaves the application, and then there is no
            // object to send an event about.
            if (now != nullptr) {
                QAccessibleEvent event(now, QAccessible::Focus);
                g_filter(&event);
            }
        });
    }

    // Declared before the boxes, because their initializers take its address as parent. The window
    // deletes them both.
    QWidget window;
    // Created before freq, which puts it first in the tab order: Tab goes from note to freq and,
    // with no other widget to stop at, from freq back to note.
    QLineEdit* note = new QLineEdit(&window);
    QLineEdit* freq = new QLineEdit(&window);
};

// One expected answer: the text and its end-exclusive range. An empty text still has a position,
// such as (2, 2), while (-1, -1) means that the offset asked for lies past the end.
struct Told
{
    // UTF-16, as in QString, so the literal's units and the offsets count alike: the clef takes
    // two.
    const char16_t* text;
    int start;
    int end;
};

// Picks which of textBeforeOffset, textAtOffset and textAfterOffset the row is about.
enum class Side { Before, At, After };

// One text, one side, boundaries that answer alike; the answers at offsets
// 0, the middle, the length, past it and -1 (Qt's "the end").
struct BoundaryRow
{
    const char* tag;
    const char16_t* text;
    // Paired by index with told: the answer to offsets[i] is told[i].
    std::array<int, 5> offsets;
    // Each of these must give the same five answers; a boundary that differs in a single one needs
    // a row of its own.
    std::vector<Boundary> boundaries;
    Side side;
    std::array<Told, 5> told;
};

// In an empty text the start, the middle and the length are all 0, so only 1 lies past the end.
constexpr std::array<int, 5> kEmpty = {0, 0, 0, 1, -1};
constexpr std::array<int, 5> kA4 = {0, 1, 2, 3, -1};
// The middle here is 1 and in k440 it is 2, so the two three-character texts together ask about
// both inner offsets.
constexpr std::array<int, 5> k50x = {0, 1, 3, 4, -1};
constexpr std::array<int, 5> k440 = {0, 2, 3, 4, -1};
constexpr std::array<int, 5> kRe4 = {0, 2, 4, 5, -1};
// A G clef and a 4: two UTF-16 units, then one; the middle inside the pair.
constexpr std::array<int, 5> kClef4 = {0, 1, 3, 4, -1};

const std::vector<Boundary> kAll = {kChar, kWord, kSentence, kLine, kParagraph, kNone};
// Used for texts of a single word, where the word and the sentence are the same range. "Ré 4" has
// two words, so its rows list the two boundaries apart.
const std::vector<Boundary> kWordSentence = {kWord, kSentence};
// A line edit holds one line, so these three all take the whole text as their unit.
const std::vector<Boundary> kWhole = {kLine, kParagraph, kNone};

// In each row the answer to -1 equals the answer at the length, and the offset past the end gives
// (-1, -1). Where nothing lies on the asked side, the empty range stands at the asked offset and
// not at the end of the text: "A4 character after" at 1 gives (1, 1). At the length, a character,
// word or sentence "before" is the last one of the text, so "A4 word before" gives (0, 2) at 2 but
// an empty (1, 1) at 1.
const std::vector<BoundaryRow> kBoundaryRows = {
    {"empty, any way",
     u"",
     kEmpty,
     kAll,
     Side::At,
     {{{u"", 0, 0}, {u"", 0, 0}, {u"", 0, 0}, {u"", -1, -1}, {u"", 0, 0}}}},
    {"empty before",
     u"",
     kEmpty,
     kAll,
     Side::Before,
     {{{u"", 0, 0}, {u"", 0, 0}, {u"", 0, 0}, {u"", -1, -1}, {u"", 0, 0}}}},
    {"empty after",
     u"",
     kEmpty,
     kAll,
     Side::After,
     {{{u"", 0, 0}, {u"", 0, 0}, {u"", 0, 0}, {u"", -1, -1}, {u"", 0, 0}}}},

    {"A4 character at",
     u"A4",
     kA4,
     {kChar},
     Side::At,
     {{{u"A", 0, 1}, {u"4", 1, 2}, {u"", 2, 2}, {u"", -1, -1}, {u"", 2, 2}}}},
    {"A4 character before",
     u"A4",
     kA4,
     {kChar},
     Side::Before,
     {{{u"", 0, 0}, {u"A", 0, 1}, {u"4", 1, 2}, {u"", -1, -1}, {u"4", 1, 2}}}},
    {"A4 character after",
     u"A4",
     kA4,
     {kChar},
     Side::After,
     {{{u"4", 1, 2}, {u"", 1, 1}, {u"", 2, 2}, {u"", -1, -1}, {u"", 2, 2}}}},
    {"A4 word at",
     u"A4",
     kA4,
     kWordSentence,
     Side::At,
     {{{u"A4", 0, 2}, {u"A4", 0, 2}, {u"A4", 0, 2}, {u"", -1, -1}, {u"A4", 0, 2}}}},
    {"A4 word before",
     u"A4",
     kA4,
     kWordSentence,
     Side::Before,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"A4", 0, 2}, {u"", -1, -1}, {u"A4", 0, 2}}}},
    {"A4 word after",
     u"A4",
     kA4,
     kWordSentence,
     Side::After,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"", 2, 2}, {u"", -1, -1}, {u"", 2, 2}}}},
    {"A4 line at",
     u"A4",
     kA4,
     kWhole,
     Side::At,
     {{{u"A4", 0, 2}, {u"A4", 0, 2}, {u"A4", 0, 2}, {u"", -1, -1}, {u"A4", 0, 2}}}},
    {"A4 line before",
     u"A4",
     kA4,
     kWhole,
     Side::Before,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"", 2, 2}, {u"", -1, -1}, {u"", 2, 2}}}},
    {"A4 line after",
     u"A4",
     kA4,
     kWhole,
     Side::After,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"", 2, 2}, {u"", -1, -1}, {u"", 2, 2}}}},

    // Read "50." once: the last character lost.
    {"50x character at",
     u"50x",
     k50x,
     {kChar},
     Side::At,
     {{{u"5", 0, 1}, {u"0", 1, 2}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"50x character before",
     u"50x",
     k50x,
     {kChar},
     Side::Before,
     {{{u"", 0, 0}, {u"5", 0, 1}, {u"x", 2, 3}, {u"", -1, -1}, {u"x", 2, 3}}}},
    {"50x character after",
     u"50x",
     k50x,
     {kChar},
     Side::After,
     {{{u"0", 1, 2}, {u"x", 2, 3}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    // The word and the sentence at the end: where Qt 6.4 spins for good.
    {"50x word at",
     u"50x",
     k50x,
     kWordSentence,
     Side::At,
     {{{u"50x", 0, 3}, {u"50x", 0, 3}, {u"50x", 0, 3}, {u"", -1, -1}, {u"50x", 0, 3}}}},
    {"50x word before",
     u"50x",
     k50x,
     kWordSentence,
     Side::Before,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"50x", 0, 3}, {u"", -1, -1}, {u"50x", 0, 3}}}},
    {"50x word after",
     u"50x",
     k50x,
     kWordSentence,
     Side::After,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"50x line at",
     u"50x",
     k50x,
     kWhole,
     Side::At,
     {{{u"50x", 0, 3}, {u"50x", 0, 3}, {u"50x", 0, 3}, {u"", -1, -1}, {u"50x", 0, 3}}}},
    {"50x line before",
     u"50x",
     k50x,
     kWhole,
     Side::Before,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"50x line after",
     u"50x",
     k50x,
     kWhole,
     Side::After,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},

    {"440 character at",
     u"440",
     k440,
     {kChar},
     Side::At,
     {{{u"4", 0, 1}, {u"0", 2, 3}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"440 character before",
     u"440",
     k440,
     {kChar},
     Side::Before,
     {{{u"", 0, 0}, {u"4", 1, 2}, {u"0", 2, 3}, {u"", -1, -1}, {u"0", 2, 3}}}},
    {"440 character after",
     u"440",
     k440,
     {kChar},
     Side::After,
     {{{u"4", 1, 2}, {u"", 2, 2}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"440 word at",
     u"440",
     k440,
     kWordSentence,
     Side::At,
     {{{u"440", 0, 3}, {u"440", 0, 3}, {u"440", 0, 3}, {u"", -1, -1}, {u"440", 0, 3}}}},
    {"440 word before",
     u"440",
     k440,
     kWordSentence,
     Side::Before,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"440", 0, 3}, {u"", -1, -1}, {u"440", 0, 3}}}},
    {"440 word after",
     u"440",
     k440,
     kWordSentence,
     Side::After,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"440 line at",
     u"440",
     k440,
     kWhole,
     Side::At,
     {{{u"440", 0, 3}, {u"440", 0, 3}, {u"440", 0, 3}, {u"", -1, -1}, {u"440", 0, 3}}}},
    {"440 line before",
     u"440",
     k440,
     kWhole,
     Side::Before,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"440 line after",
     u"440",
     k440,
     kWhole,
     Side::After,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},

    // Two words, the space with the first; the middle on the space.
    {"Ré 4 character at",
     u"Ré 4",
     kRe4,
     {kChar},
     Side::At,
     {{{u"R", 0, 1}, {u" ", 2, 3}, {u"", 4, 4}, {u"", -1, -1}, {u"", 4, 4}}}},
    {"Ré 4 character before",
     u"Ré 4",
     kRe4,
     {kChar},
     Side::Before,
     {{{u"", 0, 0}, {u"é", 1, 2}, {u"4", 3, 4}, {u"", -1, -1}, {u"4", 3, 4}}}},
    {"Ré 4 character after",
     u"Ré 4",
     kRe4,
     {kChar},
     Side::After,
     {{{u"é", 1, 2}, {u"4", 3, 4}, {u"", 4, 4}, {u"", -1, -1}, {u"", 4, 4}}}},
    {"Ré 4 word at",
     u"Ré 4",
     kRe4,
     {kWord},
     Side::At,
     {{{u"Ré ", 0, 3}, {u"Ré ", 0, 3}, {u"4", 3, 4}, {u"", -1, -1}, {u"4", 3, 4}}}},
    {"Ré 4 word before",
     u"Ré 4",
     kRe4,
     {kWord},
     Side::Before,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"4", 3, 4}, {u"", -1, -1}, {u"4", 3, 4}}}},
    {"Ré 4 word after",
     u"Ré 4",
     kRe4,
     {kWord},
     Side::After,
     {{{u"4", 3, 4}, {u"4", 3, 4}, {u"", 4, 4}, {u"", -1, -1}, {u"", 4, 4}}}},
    {"Ré 4 sentence at",
     u"Ré 4",
     kRe4,
     {kSentence},
     Side::At,
     {{{u"Ré 4", 0, 4}, {u"Ré 4", 0, 4}, {u"Ré 4", 0, 4}, {u"", -1, -1}, {u"Ré 4", 0, 4}}}},
    {"Ré 4 sentence before",
     u"Ré 4",
     kRe4,
     {kSentence},
     Side::Before,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"Ré 4", 0, 4}, {u"", -1, -1}, {u"Ré 4", 0, 4}}}},
    {"Ré 4 sentence after",
     u"Ré 4",
     kRe4,
     {kSentence},
     Side::After,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"", 4, 4}, {u"", -1, -1}, {u"", 4, 4}}}},
    {"Ré 4 line at",
     u"Ré 4",
     kRe4,
     kWhole,
     Side::At,
     {{{u"Ré 4", 0, 4}, {u"Ré 4", 0, 4}, {u"Ré 4", 0, 4}, {u"", -1, -1}, {u"Ré 4", 0, 4}}}},
    {"Ré 4 line before",
     u"Ré 4",
     kRe4,
     kWhole,
     Side::Before,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"", 4, 4}, {u"", -1, -1}, {u"", 4, 4}}}},
    {"Ré 4 line after",
     u"Ré 4",
     kRe4,
     kWhole,
     Side::After,
     {{{u"", 0, 0}, {u"", 2, 2}, {u"", 4, 4}, {u"", -1, -1}, {u"", 4, 4}}}},

    // A character beyond the first plane is never given out in halves.
    {"clef 4 character at",
     u"\U0001D11E4",
     kClef4,
     {kChar},
     Side::At,
     {{{u"\U0001D11E", 0, 2}, {u"\U0001D11E", 0, 2}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
    {"clef 4 character before",
     u"\U0001D11E4",
     kClef4,
     {kChar},
     Side::Before,
     {{{u"", 0, 0}, {u"", 1, 1}, {u"4", 2, 3}, {u"", -1, -1}, {u"4", 2, 3}}}},
    {"clef 4 character after",
     u"\U0001D11E4",
     kClef4,
     {kChar},
     Side::After,
     {{{u"4", 2, 3}, {u"4", 2, 3}, {u"", 3, 3}, {u"", -1, -1}, {u"", 3, 3}}}},
};

// Names the boundary in a failure's trace, since one row may run through several of them. The
// default covers kNone.
const char* nameOf(Boundary boundary)
{
    switch (boundary) {
    case kChar:
        return "character";
    case kWord:
        return "word";
    case kSentence:
        return "sentence";
    case kLine:
        return "line";
    case kParagraph:
        return "paragraph";
    default:
        return "none";
    }
}

// Sets each row's text in the frequency box, then asks for each boundary at each of the five
// offsets and compares text, start and end.
TEST_F(AccessibleLineEditTest, EveryOffsetAndBoundaryIsAnsweredWithItsUnit)
{
    for (const BoundaryRow& row : kBoundaryRows) {
        SCOPED_TRACE(row.tag);
        freq->setText(QString::fromUtf16(row.text));
        QAccessibleTextInterface* text = textOf(freq);
        ASSERT_NE(text, nullptr);
        for (const Boundary boundary : row.boundaries) {
            SCOPED_TRACE(nameOf(boundary));
            for (std::size_t i = 0; i < row.offsets.size(); ++i) {
                SCOPED_TRACE("offset " + std::to_string(row.offsets[i]));
                // No row expects -7, so a call that leaves start or end unwritten fails the
                // comparison instead of passing on a leftover value.
                int start = -7;
                int end = -7;
                QString told;
                switch (row.side) {
                case Side::Before:
                    told = text->textBeforeOffset(row.offsets[i], boundary, &start, &end);
                    break;
                case Side::At:
                    told = text->textAtOffset(row.offsets[i], boundary, &start, &end);
                    break;
                case Side::After:
                    told = text->textAfterOffset(row.offsets[i], boundary, &start, &end);
                    break;
                }
                EXPECT_EQ(told, QString::fromUtf16(row.told[i].text));
                EXPECT_EQ(start, row.told[i].start);
                EXPECT_EQ(end, row.told[i].end);
            }
        }
    }
}

struct WholeRow
{
    const char* tag;
    const char16_t* text;
    // The length in UTF-16 units, which is also the caret's place after setText.
    int count;
    // text(1, count): end-exclusive.
    const char16_t* fromSecond;
};

const std::vector<WholeRow> kWholeRows = {
    {"empty", u"", 0, u""},    {"A4", u"A4", 2, u"4"},       {"50x", u"50x", 3, u"0x"},
    {"440", u"440", 3, u"40"}, {"Ré 4", u"Ré 4", 4, u"é 4"},
};

// Reads the same text through several ranges, in bounds and out of them, to show that the last
// character is never lost and that bad ranges are clamped.
TEST_F(AccessibleLineEditTest, TheWholeTextIsCountedAndReadToItsLastCharacter)
{
    for (const WholeRow& row : kWholeRows) {
        SCOPED_TRACE(row.tag);
        const QString whole = QString::fromUtf16(row.text);
        freq->setText(whole);
        QAccessibleTextInterface* text = textOf(freq);
        EXPECT_EQ(text->characterCount(), row.count);
        EXPECT_EQ(text->text(0, row.count), whole);
        // As an end, -1 stands for the length of the text.
        EXPECT_EQ(text->text(0, -1), whole);
        // Both ends out of range are brought back into it: for "440", -3 to 8 reads as 0 to 3.
        EXPECT_EQ(text->text(-3, row.count + 5), whole);
        EXPECT_EQ(text->text(1, row.count), QString::fromUtf16(row.fromSecond));
        // A start after the end gives nothing; the two are not swapped, unlike in setSelection.
        EXPECT_EQ(text->text(2, 1), QString());
        // setText leaves the caret after the last character.
        EXPECT_EQ(text->cursorPosition(), row.count);
        EXPECT_EQ(accessible(freq)->text(QAccessible::Value), whole);
    }
}

// Expected attribute runs of one text, as end-exclusive ranges. A box has one format throughout,
// so a text that isn't empty is one run.
struct RunRow
{
    const char* tag;
    const char16_t* text;
    // Every run a reader meets walking the text, from offset 0.
    std::vector<std::array<int, 2>> walked;
    // At the length, and past it.
    std::array<int, 2> atEnd;
    // An offset past the length belongs to no run, while the length itself still belongs to the
    // last one: for "A4", 2 gives (0, 2) and 3 gives (-1, -1).
    std::array<int, 2> pastEnd;
};

const std::vector<RunRow> kRunRows = {
    {"empty", u"", {}, {0, 0}, {-1, -1}},
    {"A4", u"A4", {{0, 2}}, {0, 2}, {-1, -1}},
    {"50x", u"50x", {{0, 3}}, {0, 3}, {-1, -1}},
    {"Ré 4", u"Ré 4", {{0, 4}}, {0, 4}, {-1, -1}},
};

// Asks for the run at each offset, then walks from run to run as a reader does, and last asks at
// the length and just past it.
TEST_F(AccessibleLineEditTest, AttributeRunsCoverTheText)
{
    for (const RunRow& row : kRunRows) {
        SCOPED_TRACE(row.tag);
        freq->setText(QString::fromUtf16(row.text));
        QAccessibleTextInterface* text = textOf(freq);
        const int count = text->characterCount();
        for (int offset = 0; offset < count; ++offset) {
            int start = -7;
            int end = -7;
            text->attributes(offset, &start, &end);
            // The empty row has no first run to take, but its count is 0, so the loop doesn't
            // reach this line.
            EXPECT_EQ((std::array<int, 2>{start, end}), row.walked.front()) << offset;
        }
        std::vector<std::array<int, 2>> walked;
        // Each step jumps to the end of the run just read: "50x" goes from 0 to 3 and stops with
        // one run. The bound on the size ends the walk when a run's end doesn't move forward, so
        // that such an error shows as a failed comparison and not as a hang.
        for (int offset = 0; offset < count && walked.size() <= static_cast<std::size_t>(count);) {
            int start = -7;
            int end = -7;
            text->attributes(offset, &start, &end);
            walked.push_back({start, end});
            offset = end;
        }
        EXPECT_EQ(walked, row.walked);
        int start = -7;
        int end = -7;
        text->attributes(count, &start, &end);
        EXPECT_EQ((std::array<int, 2>{start, end}), row.atEnd);
        text->attributes(count + 1, &start, &end);
        EXPECT_EQ((std::array<int, 2>{start, end}), row.pastEnd);
    }
}

// Each step starts from the selection the one before it left, so their order matters.
TEST_F(AccessibleLineEditTest, TheSelectionIsReadAndSetEndExclusive)
{
    freq->setText(QStringLiteral("440"));
    QAccessibleTextInterface* text = textOf(freq);
    int start = -7;
    int end = -7;
    EXPECT_EQ(text->selectionCount(), 0);
    // With nothing selected, the range is (-1, -1), not an empty range at the caret.
    text->selection(0, &start, &end);
    EXPECT_EQ((std::array<int, 2>{start, end}), (std::array<int, 2>{-1, -1}));

    freq->selectAll();
    EXPECT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ((std::array<int, 2>{start, end}), (std::array<int, 2>{0, 3}));
    // Read "44 selected" once.
    EXPECT_EQ(text->text(start, end), QStringLiteral("440"));
    EXPECT_EQ(text->cursorPosition(), 3);
    // A line edit has at most one selection, so index 0 is the only one that can answer with a
    // range.
    text->selection(1, &start, &end);
    EXPECT_EQ((std::array<int, 2>{start, end}), (std::array<int, 2>{-1, -1}));

    text->setSelection(0, 1, 3);
    EXPECT_EQ(freq->selectedText(), QStringLiteral("40"));
    EXPECT_EQ(freq->cursorPosition(), 3);
    // The same characters given backwards: the range is put in order, but the caret goes to the
    // second offset, here 1, as when a user selects from right to left.
    text->setSelection(0, 3, 1);
    EXPECT_EQ(freq->selectedText(), QStringLiteral("40"));
    EXPECT_EQ(freq->cursorPosition(), 1);
    // The end is cut to the length, so 2 to 99 selects only the last character.
    text->setSelection(0, 2, 99);
    EXPECT_EQ(freq->selectedText(), QStringLiteral("0"));
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);
    text->addSelection(0, 2);
    EXPECT_EQ(freq->selectedText(), QStringLiteral("44"));

    // Moving the caret also drops the selection that addSelection made just above.
    text->setCursorPosition(1);
    EXPECT_EQ(freq->cursorPosition(), 1);
    EXPECT_FALSE(freq->hasSelectedText());
    // Clamped to the length, 3, instead of being ignored.
    text->setCursorPosition(99);
    EXPECT_EQ(freq->cursorPosition(), 3);
}

// One replacement in the text "440": the range from start to end, end-exclusive, gives way to
// inserted. Equal offsets make it an insertion and an empty inserted text a deletion.
struct EditRow
{
    const char* tag;
    int start;
    int end;
    const char16_t* inserted;
    const char16_t* after;
};

// Traced on "440": 1 to 2 takes out the second 4 and puts "é" there, giving "4é0"; 2 to 99 is cut
// to 2 to 3, which leaves "44".
const std::vector<EditRow> kEditRows = {
    {"replaced whole", 0, 3, u"A3", u"A3"},       {"replaced in the middle", 1, 2, u"é", u"4é0"},
    {"inserted at the end", 3, 3, u"5", u"4405"}, {"deleted", 0, 2, u"", u"0"},
    {"past the end", 2, 99, u"", u"44"},
};

// Covers the ways a reader can write into the box: replacing, inserting, deleting and setting the
// whole value, then the same on a read-only box.
TEST_F(AccessibleLineEditTest, EditingThroughTheReaderChangesTheBoxAsTypingWould)
{
    for (const EditRow& row : kEditRows) {
        SCOPED_TRACE(row.tag);
        freq->setText(QStringLiteral("440"));
        int changes = 0;
        // Connected after setText, so that only the reader's edit is counted. It is disconnected
        // in each round because the lambda refers to a counter that ends with the round.
        const auto counted = QObject::connect(freq, &QLineEdit::textChanged, [&] { ++changes; });
        accessible(freq)->editableTextInterface()->replaceText(row.start, row.end,
                                                               QString::fromUtf16(row.inserted));
        QObject::disconnect(counted);
        EXPECT_EQ(freq->text(), QString::fromUtf16(row.after));
        // A replacement must reach the program as one change. A deletion followed by an insertion
        // would signal twice and show listeners a text that was never asked for.
        EXPECT_EQ(changes, 1);
    }
    freq->setText(QStringLiteral("440"));
    accessible(freq)->editableTextInterface()->insertText(0, QStringLiteral("1"));
    EXPECT_EQ(freq->text(), QStringLiteral("1440"));
    accessible(freq)->editableTextInterface()->deleteText(0, 1);
    EXPECT_EQ(freq->text(), QStringLiteral("440"));
    accessible(freq)->setText(QAccessible::Value, QStringLiteral("415"));
    EXPECT_EQ(freq->text(), QStringLiteral("415"));

    // From here on, edits through the reader must leave the text alone, just as keys would.
    freq->setReadOnly(true);
    accessible(freq)->editableTextInterface()->replaceText(0, 3, QStringLiteral("1"));
    accessible(freq)->setText(QAccessible::Value, QStringLiteral("1"));
    EXPECT_EQ(freq->text(), QStringLiteral("415"));
}

// A box at its limit (32,767, the line edit's own) takes from a reader's
// insertion what fits, as from a paste, and keeps all of its own text.
TEST_F(AccessibleLineEditTest, AnEditThroughTheReaderKeepsTheBoxsTextWithinItsLimit)
{
    struct Row
    {
        const char* tag;
        // How many times the character 4 is repeated to fill the box before the edit.
        qsizetype held;
        int start;
        int end;
        const char* inserted;
        qsizetype length;
        // The first three characters afterwards, which show how much of "99" went in, as the edits
        // are all made at the start of the text.
        const char* head;
    };
    // The room is the limit less what stays after the range is taken out. Replacing 0 to 1 in a
    // full box keeps 32,766 characters and leaves room for one 9, so the text starts with "944";
    // replacing 0 to 2 leaves room for both, giving "994". An insertion into a full box has no
    // room, so nothing goes in.
    const Row rows[] = {
        {"an insertion into a full box", 32767, 0, 0, "99", 32767, "444"},
        {"an insertion cut to the room left", 32766, 0, 0, "99", 32767, "944"},
        {"a replacement longer than what it replaces", 32767, 0, 1, "99", 32767, "944"},
        {"a replacement that fits", 32767, 0, 2, "99", 32767, "994"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        freq->setText(QString(row.held, QLatin1Char('4')));
        accessible(freq)->editableTextInterface()->replaceText(row.start, row.end,
                                                               QString::fromLatin1(row.inserted));
        EXPECT_EQ(freq->text().size(), row.length);
        EXPECT_EQ(freq->text().left(3), QString::fromLatin1(row.head));
    }
}

// Checks what a reader announces about a box besides its text, then uses the box's only action to
// move the focus to the other one.
TEST_F(AccessibleLineEditTest, NameRoleStatesAndActionsAreTheBoxs)
{
    show();
    note->setFocus();
    // The focused state below depends on this, and focus may arrive only once the event loop has
    // run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return note->hasFocus(); }, kDeadlineMs));
    QAccessibleInterface* box = accessible(note);
    EXPECT_EQ(box->role(), QAccessible::EditableText);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("note"));
    EXPECT_EQ(box->text(QAccessible::Description), QStringLiteral("A = la"));
    // A copy of the state as it is now; after a change, as with the read-only one below, state()
    // has to be called again.
    const QAccessible::State state = box->state();
    EXPECT_TRUE(state.editable);
    EXPECT_TRUE(state.focusable);
    EXPECT_TRUE(state.focused);
    EXPECT_FALSE(state.readOnly);
    EXPECT_EQ(box->parent()->object(), &window);
    ASSERT_NE(box->actionInterface(), nullptr);
    EXPECT_EQ(box->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::setFocusAction()});

    // SetFocus, as a screen reader moves the focus.
    box = accessible(freq);
    box->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(QTest::qWaitFor([this] { return freq->hasFocus(); }, kDeadlineMs));
    // Read-only must turn both flags round: readOnly on and editable off.
    freq->setReadOnly(true);
    EXPECT_TRUE(box->state().readOnly);
    EXPECT_FALSE(box->state().editable);
}

// Checks that offsets and screen positions map to each other both ways, with the window shown so
// that its layout is in place.
TEST_F(AccessibleLineEditTest, CharactersArePlacedLeftToRightInsideTheBox)
{
    show();
    freq->setText(QStringLiteral("440"));
    QAccessibleTextInterface* text = textOf(freq);
    // In screen coordinates, the same as those characterRect returns and offsetAtPoint takes.
    const QRect box(freq->mapToGlobal(QPoint(0, 0)), freq->size());
    // One pixel outside the box, so that the first character may begin right at its edge and still
    // pass the strict comparison.
    int left = box.left() - 1;
    // Includes 3, the length: the place after the last character has a rectangle too, where the
    // caret stands.
    for (int offset = 0; offset <= 3; ++offset) {
        SCOPED_TRACE(offset);
        const QRect place = text->characterRect(offset);
        EXPECT_TRUE(box.contains(place)) << place.x() << "," << place.y();
        EXPECT_GT(place.left(), left);
        left = place.left();
        // A point just inside the rectangle's corner must lead back to the offset the rectangle
        // came from.
        EXPECT_EQ(text->offsetAtPoint(place.topLeft() + QPoint(1, 1)), offset);
    }
    // Past the length there is no place, so the rectangle is null; likewise, a point outside the
    // box has no offset and gives -1.
    EXPECT_EQ(text->characterRect(4), QRect());
    EXPECT_EQ(text->offsetAtPoint(box.topLeft() - QPoint(5, 5)), -1);
}

// One key press and the events it alone must bring, in order. An empty list means that the reader
// must hear nothing.
struct SelectionStep
{
    const char* tag;
    QKeyCombination key;
    std::vector<Heard> heard;
};

// A run of steps that build on each other: each key acts on the focus and the selection left by
// the one before. Leaving the frequency box shows it: a select-all made by Tab goes without an
// event, but after Shift+Left has cut it to (0, 2), the loss is heard as (-1, -1) before the note
// box's own selection.
struct SelectionRow
{
    const char* tag;
    const char* freqText;
    std::vector<SelectionStep> steps;
};

// From the note box with the focus, its text "A4"; each step a key pressed
// where the focus is, and the selection events a screen reader hears.
const std::vector<SelectionRow> kSelectionRows = {
    {"the Tab's select-all, in and out",
     "440",
     {{"Tab in", Qt::Key_Tab, {{"txtFreq", 0, 3}}},
      {"Tab out", Qt::Key_Tab, {{"txtNote", 0, 2}}},
      {"Tab in again", Qt::Key_Tab, {{"txtFreq", 0, 3}}}}},
    {"a selection of the user's, taken away on leaving",
     "440",
     {{"Tab in", Qt::Key_Tab, {{"txtFreq", 0, 3}}},
      {"Shift+Left", Qt::ShiftModifier | Qt::Key_Left, {{"txtFreq", 0, 2}}},
      {"Tab out", Qt::Key_Tab, {{"txtFreq", -1, -1}, {"txtNote", 0, 2}}}}},
    {"the Tab's select-all undone by the user",
     "440",
     {{"Tab in", Qt::Key_Tab, {{"txtFreq", 0, 3}}},
      {"End", Qt::Key_End, {{"txtFreq", -1, -1}}},
      {"Tab out", Qt::Key_Tab, {{"txtNote", 0, 2}}}}},
    {"nothing to select",
     "",
     {{"Tab in", Qt::Key_Tab, {}}, {"Tab out", Qt::Key_Tab, {{"txtNote", 0, 2}}}}},
    {"the same selection again",
     "440",
     {{"Tab in", Qt::Key_Tab, {{"txtFreq", 0, 3}}},
      {"Ctrl+A", Qt::ControlModifier | Qt::Key_A, {}},
      {"Shift+End at the end", Qt::ShiftModifier | Qt::Key_End, {}},
      {"End", Qt::Key_End, {{"txtFreq", -1, -1}}},
      {"Shift+Home", Qt::ShiftModifier | Qt::Key_Home, {{"txtFreq", 0, 3}}},
      // The same characters, the caret moved from their start to their end.
      {"Ctrl+A", Qt::ControlModifier | Qt::Key_A, {{"txtFreq", 0, 3}}}}},
};

// Plays each row's keys on the real widgets and compares what comes out of the filter after each
// key.
TEST_F(AccessibleLineEditTest, SelectionEventsTellWhatTheUserDid)
{
    show();
    // Called once for all the rows: a second call would connect again and send each event twice.
    sendEventsAsQtDoes();
    for (const SelectionRow& row : kSelectionRows) {
        SCOPED_TRACE(row.tag);
        note->setText(QStringLiteral("A4"));
        freq->setText(QString::fromLatin1(row.freqText));
        note->setFocus();
        // The row before may have ended in either box, and the first key goes to whichever has the
        // focus, so the row waits until it is the note box.
        ASSERT_TRUE(QTest::qWaitFor([this] { return note->hasFocus(); }, kDeadlineMs));
        // Each row starts with a bare caret in the note box; clearing g_heard next throws away the
        // events this preparation caused.
        note->deselect();
        g_heard.clear();
        for (const SelectionStep& step : row.steps) {
            SCOPED_TRACE(step.tag);
            // The focus widget is looked up again for each key because a Tab moves it. The key is
            // handled before keyClick returns, so the events are already recorded when they are
            // compared.
            QTest::keyClick(QApplication::focusWidget(), step.key.key(),
                            step.key.keyboardModifiers());
            // Compares the whole list, so an extra event, a missing one or a wrong order fails as
            // well as a wrong range.
            EXPECT_EQ(g_heard, step.heard);
            g_heard.clear();
        }
    }
}

} // namespace
} // namespace diapason
