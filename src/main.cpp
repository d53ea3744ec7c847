// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reads the command line; answers a terminal action there, or builds the
// window and its tone output and runs until the window is closed.

#include "accessiblelineedit.h"
#include "commandline.h"
#include "mainform.h"
#include "programicon.h"
#include "qtapplication.h"
#include "qtservices.h"
#include "qtsettings.h"
#include "qttranslations.h"
#include "soundlogging.h"
#include "timbremenu.h"
#include "tonesystem.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    // The tone output's reasons for silence, on the diapason.sound category.
    diapason::installSoundLogging();
    // Before any QApplication: the terminal's answers need no display.
    const diapason::CommandLine command = diapason::parseCommandLine(
        diapason::argumentList(argc, argv), diapason::userDecimalSeparator());
    if (command.action != diapason::CommandLine::Action::Window) {
        const auto tone = diapason::makeSystemToneOutput(diapason::DeviceOpening::AtFirstTone);
        return diapason::runInTerminal(command, *tone);
    }

    // No display: one line instead of the toolkit's abort.
    const auto app =
        diapason::openApplication(argc, argv, [] { return diapason::reportNoDisplay(); });
    diapason::installQtTranslations(*app);
    diapason::installAccessibleLineEdits();
    // The message box's title. No display name: Qt would append it to the
    // window's title.
    QApplication::setApplicationName(QStringLiteral("Diapason"));
    // The installed desktop entry's name: the task bar groups the window under
    // that entry (the Wayland app id; on X11 the entry's StartupWMClass matches
    // the class Qt takes from the application name).
    QGuiApplication::setDesktopFileName(QStringLiteral(DIAPASON_APP_ID));
    // Every window's icon unless it has its own: the message box's too.
    QApplication::setWindowIcon(diapason::programIcon());

    const auto tone = diapason::makeSystemToneOutput(diapason::DeviceOpening::AtOnce);
    diapason::QtTimbreStore timbreStore;
    diapason::TimbreChoice timbre(*tone, timbreStore, std::nullopt);
    diapason::MainForm window(*tone, command.reference);
    diapason::addTimbreMenus(window, timbre);
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
