// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panel on real widgets: code-point exact texts, and the notification
// rules the conversions rely on, kept by Qt's own signals.

#include "fakes.h"
#include "qttext.h"
#include "widgetpanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <vector>

namespace diapason {
namespace {

using testing::utf8;

// One expectation for both directions: toText has to turn the units into the code points, and
// toQString has to turn those back into the same units.
struct TextRow
{
    const char* tag;
    // Kept as raw units because a lone surrogate is not valid UTF-16 and still has to be
    // expressible here.
    std::u16string utf16;
    // One element per code point. A surrogate without its partner stands as an element of its own,
    // with its value unchanged.
    Text codePoints;
};

// U+1D11E is the pair D834 DD1E, so the row with that sign and a 4 has three units but two code
// points. In the wrong order, DD1E D834, the halves must not be joined and stay two elements. The
// lone low surrogate is split into two literals because a 4 written straight after \xDD1E would be
// read as one more hex digit.
const std::vector<TextRow> kTextRows = {
    {"ascii", u"A4", U"A4"},
    {"accented", u"Fréquence", U"Fréquence"},
    {"empty", u"", U""},
    {"pair is one code point", u"\U0001D11E4", U"\U0001D11E4"},
    {"two pairs", u"\U0001D11E\U0001F3B5", U"\U0001D11E\U0001F3B5"},
    {"lone high surrogate", u"A\xD834", Text{U'A', char32_t{0xD834}}},
    {"lone low surrogate",
     u"\xDD1E"
     u"4",
     Text{char32_t{0xDD1E}, U'4'}},
    {"low before high", u"\xDD1E\xD834", Text{char32_t{0xDD1E}, char32_t{0xD834}}},
    {"high at the end after a pair", u"\U0001D11E\xD834",
     Text{char32_t{0x1D11E}, char32_t{0xD834}}},
};

TEST(QtText, CountsCodePointsAndKeepsEveryUnit)
{
    for (const auto& row : kTextRows) {
        SCOPED_TRACE(row.tag);
        const QString q =
            QString::fromUtf16(row.utf16.data(), static_cast<qsizetype>(row.utf16.size()));
        EXPECT_EQ(toText(q), row.codePoints);
        const QString back = toQString(row.codePoints);
        // Compared unit by unit, so a lone surrogate that came back as U+FFFD, or a pair that came
        // back as one half, would show.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(back.utf16()),
                                 static_cast<std::size_t>(back.size())),
                  row.utf16);
    }
}

TEST(QtText, CodePointBeyondUnicodeBecomesReplacementCharacter)
{
    // 0x110000 is one past the last code point, 0x10FFFF, and has no UTF-16 form. It becomes a
    // single U+FFFD and the A before it stays, unlike a lone surrogate, which passes through
    // unchanged.
    EXPECT_EQ(toQString(Text{U'A', char32_t{0x110000}}), QString::fromUtf16(u"A\uFFFD"));
}

// Real widgets with the panel on them, and the notifications recorded as the
// window would see them: what the panel reads at that moment, and whether the
// write that raised them is still running.
class WidgetPanelTest : public ::testing::Test
{
protected:
    WidgetPanelTest()
    {
        // The starting texts are set before the signals are connected, so the lists of changes are
        // empty when a test begins.
        note.setText(QStringLiteral("A4"));
        freq.setText(QStringLiteral("440"));
        // A plain push button keeps no checked state; without this a click would leave loopState
        // at 0.
        loop.setCheckable(true);
        QObject::connect(&note, &QLineEdit::textChanged, [this] {
            noteChanges.push_back({panel.noteText(), writing});
        });
        QObject::connect(&freq, &QLineEdit::textChanged, [this] {
            freqChanges.push_back({panel.freqText(), writing});
        });
        QObject::connect(&flat, &QCheckBox::toggled, [this] {
            flatClicks.push_back({panel.flatState(), writing});
        });
    }

    // Raises the flag for just as long as w runs. A handler called directly by the signal records
    // true, while a notification delivered later through the event queue would record false.
    template <typename Write>
    void write(Write&& w)
    {
        writing = true;
        w();
        writing = false;
    }

    struct TextSeen
    {
        Text text;
        bool insideWrite;
    };
    struct StateSeen
    {
        std::int16_t state;
        bool insideWrite;
    };

    QLineEdit note;
    QLineEdit freq;
    QCheckBox flat;
    QPushButton loop;
    QLabel freqCaption{QStringLiteral("Fréquence")};
    QLabel noteCaption{QStringLiteral("Note A0 à G9")};
    // Declared after the widgets because it is built from references to them; members are
    // constructed in order of declaration and destroyed in reverse, so the panel goes first.
    WidgetPanel panel{note, freq, flat, loop, freqCaption, noteCaption};
    bool writing = false;
    std::vector<TextSeen> noteChanges;
    std::vector<TextSeen> freqChanges;
    std::vector<StateSeen> flatClicks;
};

TEST_F(WidgetPanelTest, TextWriteRaisesChangeInsideTheWriteWithTheNewText)
{
    write([this] { panel.setNoteText(U"A5"); });
    write([this] { panel.setFreqText(U"880"); });

    // A fatal check, since the lines after it index the list. Exactly one change also rules out a
    // write that clears the field first and then fills it.
    ASSERT_EQ(noteChanges.size(), 1u);
    EXPECT_EQ(utf8(noteChanges[0].text), "A5");
    EXPECT_TRUE(noteChanges[0].insideWrite);
    ASSERT_EQ(freqChanges.size(), 1u);
    EXPECT_EQ(utf8(freqChanges[0].text), "880");
    EXPECT_TRUE(freqChanges[0].insideWrite);
}

TEST_F(WidgetPanelTest, TextsAreCodePointExactThroughTheWidget)
{
    // A flat sign outside the BMP is one character to the logic.
    panel.setNoteText(U"\U0001D12D4");
    // The sign takes two UTF-16 units and the digit one, so the widget counts three where the
    // panel's text has two elements.
    EXPECT_EQ(note.text().size(), 3);
    EXPECT_EQ(panel.noteText(), Text(U"\U0001D12D4"));
    // Two elements reach past the digit. Counted in UTF-16 units, the same cut would end after the
    // sign and lose the 4.
    EXPECT_EQ(panel.noteText().substr(0, 2), Text(U"\U0001D12D4"));
}

TEST_F(WidgetPanelTest, FlatWriteThatChangesTheStateRaisesOneClickAfterTheChange)
{
    // The box starts unchecked, so the four writes go 0 to 1, 1 to 1, 1 to 0 and 0 to 0. The first
    // and third change the state, which gives the two clicks expected below.
    write([this] { panel.setFlatState(1); });
    write([this] { panel.setFlatState(1); });
    write([this] { panel.setFlatState(0); });
    write([this] { panel.setFlatState(0); });

    ASSERT_EQ(flatClicks.size(), 2u);
    EXPECT_EQ(flatClicks[0].state, 1);
    EXPECT_TRUE(flatClicks[0].insideWrite);
    EXPECT_EQ(flatClicks[1].state, 0);
    EXPECT_TRUE(flatClicks[1].insideWrite);
    EXPECT_FALSE(flat.isChecked());
}

TEST_F(WidgetPanelTest, StatesFollowTheButtons)
{
    EXPECT_EQ(panel.flatState(), 0);
    EXPECT_EQ(panel.loopState(), 0);
    // Clicked on the widgets themselves, not through the panel, so the panel has to read the state
    // from the buttons and not remember its own writes.
    flat.click();
    loop.click();
    EXPECT_EQ(panel.flatState(), 1);
    EXPECT_EQ(panel.loopState(), 1);
    ASSERT_EQ(flatClicks.size(), 1u) << "a click by the user is a Click too";
}

TEST_F(WidgetPanelTest, CaptionsShowMarkupAsTypedText)
{
    // Both labels start in formats that can interpret tags, so the plain format found below must
    // come from the panel built next or from its caption writes.
    freqCaption.setTextFormat(Qt::AutoText);
    noteCaption.setTextFormat(Qt::RichText);
    WidgetPanel fresh{note, freq, flat, loop, freqCaption, noteCaption};

    fresh.setFreqCaption(U"Note : <b>la</b> 4");
    fresh.setNoteCaption(U"(<i>440</i> Hz)");

    EXPECT_EQ(freqCaption.textFormat(), Qt::PlainText);
    EXPECT_EQ(noteCaption.textFormat(), Qt::PlainText);
    EXPECT_EQ(utf8(fresh.freqCaption()), "Note : <b>la</b> 4");
    EXPECT_EQ(noteCaption.text(), QStringLiteral("(<i>440</i> Hz)"));
    // Writing a caption must not look like an edit of the note or the frequency, or it could set
    // off a conversion.
    EXPECT_TRUE(noteChanges.empty());
    EXPECT_TRUE(freqChanges.empty());
}

} // namespace
} // namespace diapason
