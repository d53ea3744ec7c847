// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A user's session on the real window, offscreen, sounding on a private
// PulseAudio server: the program that valgrind's memcheck watches. It checks
// what the window shows after each step and exits non-zero when a step went
// otherwise, so that a session that went wrong cannot pass for a clean one.

#include "mainform.h"
#include "modalboxes.h"
#include "qtservices.h"
#include "tonereports.h"
#include "tonesoundserver.h"
#include "tonesystem.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

int g_failures = 0;

void expect(bool ok, const char* step)
{
    if (!ok) {
        std::fprintf(stderr, "session: %s went otherwise\n", step);
        ++g_failures;
    }
}

template <typename W>
W* control(QWidget& form, const char* name)
{
    auto* widget = form.findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        std::fprintf(stderr, "session: no control %s\n", name);
        std::exit(2);
    }
    return widget;
}

// Until the tones have ended and the input that waited for them has been
// taken.
void settle(const diapason::MainForm& form)
{
    if (!QTest::qWaitFor([&form] { return !form.holding(); }, 10000)) {
        std::fprintf(stderr, "session: the window still holds input\n");
        ++g_failures;
    }
}

// As a user does: select the box's text and type over it, key by key, each
// key giving one character (a code point, astral ones included).
void typeOver(QLineEdit* box, const QString& text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    for (const char32_t c : text.toUcs4()) {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
    }
}

} // namespace

int main(int argc, char* argv[])
{
    diapason::testing::PrivateSoundServer server;
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "session: no sound server: %s\n", error.c_str());
        return 2;
    }
    server.useInThisProcess();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Diapason"));
    const auto tone = diapason::makeSystemToneOutput(diapason::DeviceOpening::AtOnce);
    diapason::ToneReports reporting(*tone, &diapason::postToApplication);
    auto form = std::make_unique<diapason::MainForm>(reporting);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "session: the window did not show\n");
        return 2;
    }
    const diapason::testing::ModalBoxCloser boxes;

    auto* txtNote = control<QLineEdit>(*form, "txtNote");
    auto* txtFreq = control<QLineEdit>(*form, "txtFreq");
    auto* chkBemol = control<QCheckBox>(*form, "chkBemol");
    auto* chkboucle = control<QPushButton>(*form, "chkboucle");

    typeOver(txtNote, QStringLiteral("C4"));
    settle(*form);
    expect(txtFreq->text() == QLatin1String("262"), "typing C4");
    QTest::mouseClick(chkBemol, Qt::LeftButton);
    settle(*form);
    expect(txtFreq->text() == QLatin1String("247"), "the flat box");
    QTest::mouseClick(control<QPushButton>(*form, "cmdNoteToFreq"), Qt::LeftButton);
    typeOver(txtNote, QStringLiteral("A45"));
    settle(*form);
    expect(txtNote->text() == QLatin1String("A4") && txtFreq->text() == QLatin1String("415"),
           "a third character");
    typeOver(txtNote, QString::fromUtf8("é\U0001F3B5"));
    settle(*form);
    expect(txtFreq->text() == QLatin1String("415"), "a note that is none");

    typeOver(txtFreq, QStringLiteral("466"));
    settle(*form);
    expect(txtNote->text() == QLatin1String("B4") && chkBemol->isChecked(), "typing 466");
    typeOver(txtFreq, QStringLiteral("44a"));
    settle(*form);
    expect(boxes.seen().size() == 1, "the message box");
    typeOver(txtFreq, QStringLiteral("99999"));
    settle(*form);
    expect(txtNote->text() == QLatin1String("G12"), "typing 99999");
    typeOver(txtFreq, QStringLiteral("123456"));
    settle(*form);
    const QString noteOfFiveDigits = txtNote->text();
    QTest::mouseClick(control<QPushButton>(*form, "cmdFreqToNote"), Qt::LeftButton);
    settle(*form);
    expect(txtNote->text() == noteOfFiveDigits, "a text too long");

    constexpr std::array<const char*, 6> presets = {"165", "220", "294", "392", "494", "659"};
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string name = "optNote" + std::to_string(i);
        QTest::mouseClick(control<QPushButton>(*form, name.c_str()), Qt::LeftButton);
        settle(*form);
        expect(txtFreq->text() == QLatin1String(presets[i]), name.c_str());
    }
    QTest::mouseClick(control<QPushButton>(*form, "cmdBeep"), Qt::LeftButton);

    // The loop for a few pieces, a preset pressed in between.
    QTest::mouseClick(chkboucle, Qt::LeftButton);
    QTest::qWait(1500);
    // The tones go to the server, not to silence.
    expect(!server.pactl({"list", "short", "sink-inputs"}).empty(), "a stream on the server");
    QTest::mouseClick(control<QPushButton>(*form, "optNote1"), Qt::LeftButton);
    QTest::qWait(1500);
    QTest::mouseClick(chkboucle, Qt::LeftButton);
    QTest::qWait(1200);
    settle(*form);
    expect(!chkboucle->isChecked() && txtFreq->text() == QLatin1String("220"), "the loop");

    form->close();
    form.reset();
    return g_failures == 0 ? 0 : 1;
}
