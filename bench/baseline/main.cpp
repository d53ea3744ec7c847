// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the window's start-up, memory and idle figures: a bare Qt
// window of the same shape (the design table's size, its two boxes and the
// loop toggle's place), and nothing more. Its timer, at Timer1's interval,
// does what each tick of the window does with the loop off; with --no-timer there is none,
// and the window only wakes for its caret's blinks, as Diapason's does now
// that its timer sleeps while the loop is off.

#include "windowdesign.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <string_view>

namespace {

using diapason::design::Control;

const Control& designed(std::string_view name) { return *diapason::design::findControl(name); }

QRect placeOf(const Control& control)
{
    return {control.place.left, control.place.top, control.place.width, control.place.height};
}

QLineEdit* makeBox(const Control& control, QWidget* window)
{
    auto* box = new QLineEdit(
        QString::fromUtf8(control.text.data(), static_cast<qsizetype>(control.text.size())),
        window);
    box->setGeometry(placeOf(control));
    return box;
}

} // namespace

int main(int argc, char* argv[])
{
    namespace design = diapason::design;
    QApplication app(argc, argv);

    QWidget window;
    window.resize(design::kClientWidth, design::kClientHeight);
    makeBox(designed("txtNote"), &window);
    makeBox(designed("txtFreq"), &window);
    auto* loop = new QCheckBox(&window);
    loop->setGeometry(placeOf(designed("chkboucle")));

    // What every tick of the real window does with its loop off.
    QTimer timer;
    timer.setInterval(design::kTimerIntervalMs);
    int checked = 0;
    QObject::connect(&timer, &QTimer::timeout, &window, [loop, &checked] {
        QCoreApplication::processEvents();
        checked += loop->isChecked() ? 1 : 0;
    });
    if (!QCoreApplication::arguments().contains(QStringLiteral("--no-timer"))) {
        timer.start();
    }

    window.show();
    return QApplication::exec();
}
