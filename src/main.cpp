// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Builds the window and its tone output, and runs until the window is closed.

#include "mainform.h"
#include "programicon.h"
#include "soundlogging.h"
#include "tone_system.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The message box's title. No display name: Qt would append it to the
    // window's title.
    QApplication::setApplicationName(QStringLiteral("Diapason"));
    // The installed desktop entry's name: the task bar groups the window under
    // that entry (the Wayland app id; on X11 the entry's StartupWMClass matches
    // the class Qt takes from the application name).
    QGuiApplication::setDesktopFileName(QStringLiteral(DIAPASON_APP_ID));
    // Every window's icon unless it has its own: the message box's too.
    QApplication::setWindowIcon(diapason::programIcon());

    diapason::installSoundLogging();
    const auto tone = diapason::makeSystemToneOutput();
    diapason::MainForm window(*tone);
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
