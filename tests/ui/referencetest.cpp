// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real window, offscreen, opened at A4 = 442 Hz as `diapason --a4 442`
// opens it: its title, and the user's keys and clicks converting there.

#include "fakes.h"
#include "loopreports.h"
#include "mainform.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace diapason {
namespace {

using testing::RecordingTone;
using testing::ToneRequest;

// Drives a shown MainForm through simulated keys and clicks, then compares the text of its fields
// with the last request the RecordingTone holds. Each test gets a new fixture, so no typed text
// carries over between tests.
class At442 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form.show();
        form.activateWindow();
        // A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    template <typename W>
    W* control(const char* name)
    {
        // A missing name fails the test but still returns null, as ASSERT_NE can't be used in a
        // function that returns a value.
        auto* widget = form.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void retype(QLineEdit* box, const char* keys)
    {
        // Selects the old text so that the keys typed next replace it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromUtf8(keys));
        ASSERT_TRUE(testing::settled(form));
    }

    // Declared first because form and reports are built on it; destruction runs in reverse, so it
    // outlives both.
    RecordingTone tone;
    MainForm form{tone, ReferencePitch(442.0)};
    testing::ReportsOnEventLoop reports{tone, form};
};

TEST_F(At442, TitleSaysTheReference)
{
    EXPECT_EQ(form.windowTitle().toStdString(), "Calcul de fréquence — la = 442 Hz");
}

TEST_F(At442, TypedNoteGivesItsFrequencyThere)
{
    auto* txtNote = control<QLineEdit>("txtNote");
    retype(txtNote, "A4");
    EXPECT_EQ(control<QLineEdit>("txtFreq")->text().toStdString(), "442");
    EXPECT_EQ(tone.requests.back(), (ToneRequest{442, 200}));
}

TEST_F(At442, TypedFrequencyGivesTheNearestNoteThere)
{
    // 429 Hz is A4 at 440, and already A flat at 442.
    retype(control<QLineEdit>("txtFreq"), "429");
    // 429 Hz lies 0.52 semitone below 442, past halfway to A flat, but only 0.44 below 440.
    EXPECT_EQ(control<QLineEdit>("txtNote")->text().toStdString(), "A4");
    EXPECT_TRUE(control<QCheckBox>("chkBemol")->isChecked());
    EXPECT_EQ(tone.requests.back(), (ToneRequest{429, 200}));
}

TEST_F(At442, PresetGivesItsStringAtTheReference)
{
    QTest::mouseClick(control<QPushButton>("optNote0"), Qt::LeftButton);
    ASSERT_TRUE(testing::settled(form));
    // E3 is 17 semitones below A4: 442 / 2^(17/12) = 165.6, rounded to 166; 440 would give 165.
    EXPECT_EQ(control<QLineEdit>("txtFreq")->text().toStdString(), "166");
    EXPECT_EQ(control<QLineEdit>("txtNote")->text().toStdString(), "E3");
    EXPECT_EQ(tone.requests.back(), (ToneRequest{166, 200}));
}

} // namespace
} // namespace diapason
