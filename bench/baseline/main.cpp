// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The yardstick for the window's start-up, memory and idle figures: a bare Qt
// window of the same shape, and nothing more. Its 10 ms timer does what each
// tick of the window does with the loop off; with --no-timer there is none,
// and the window only wakes for its caret's blinks, as Diapason's does now
// that its timer sleeps while the loop is off.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.resize(242, 69);
    auto* note = new QLineEdit(QStringLiteral("A4"), &window);
    note->setGeometry(8, 16, 49, 21);
    auto* frequency = new QLineEdit(QStringLiteral("440"), &window);
    frequency->setGeometry(96, 16, 65, 19);
    auto* loop = new QCheckBox(&window);
    loop->setGeometry(136, 48, 25, 17);

    // What every tick of the real window does with its loop off.
    QTimer timer;
    timer.setInterval(10);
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
