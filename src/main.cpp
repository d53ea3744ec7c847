// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reads the command line; answers a terminal action there, or builds the
// window and its tone output and runs until the window is closed, or is
// destroyed by another client, or the display is gone, or a signal asks the
// program to end.

#include "accessiblelineedit.h"
#include "commandline.h"
#include "displaylost.h"
#include "mainform.h"
#include "openingplace.h"
#include "programicon.h"
#include "qtapplication.h"
#include "qtservices.h"
#include "qtsettings.h"
#include "qttranslations.h"
#include "signaldeadline.h"
#include "signalexit.h"
#include "soundlogging.h"
#include "timbremenu.h"
#include "tonereports.h"
#include "tonesystem.h"
#include "toolkitexit.h"
#include "userlocale.h"
#include "windowgone.h"

#include <QApplication>
#include <QScreen>
#include <memory>
#include <optional>

namespace {

// Where the window opens (openingplace.h). It knows of no other main window,
// so it opens centred on its screen's work area.
QPoint openingPlace(const QWidget& window)
{
    const QRect area = window.screen()->availableGeometry();
    const diapason::ScreenPoint corner = diapason::openingCorner(
        window.width(), window.height(),
        {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
        std::nullopt, 0);
    return {corner.x, corner.y};
}

// A terminal action: --play's tone in the window's stored timbre, and
// nothing written.
int answerInTerminal(const diapason::CommandLine& command)
{
    const auto tone = diapason::makeSystemToneOutput(diapason::DeviceOpening::AtFirstTone);
    diapason::UserSettings settings(diapason::userSettingsPath(),
                                    [](std::string_view, std::string_view) {});
    const diapason::QtTimbreStore stored(settings);
    return diapason::runInTerminal(command, *tone, stored);
}

std::unique_ptr<QApplication> openWindowApplication(int& argc, char** argv)
{
    // No display: one line instead of the toolkit's abort.
    auto app = diapason::openApplication(argc, argv, [] { return diapason::reportNoDisplay(); });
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
    return app;
}

} // namespace

int main(int argc, char* argv[])
{
    // The tone output's reasons for silence, on the diapason.sound category.
    diapason::installSoundLogging();
    // Before any QApplication: the terminal's answers need no display.
    const diapason::CommandLine command = diapason::parseCommandLine(
        diapason::argumentList(argc, argv), diapason::userDecimalSeparator());
    if (command.action != diapason::CommandLine::Action::Window) {
        return answerInTerminal(command);
    }

    // A desktop's GTK platform theme loads GTK for its colours alone, and
    // GTK would put an accessibility bridge of its own on the bus, an empty
    // second "diapason" beside the window's own (Qt's): screen readers list
    // it, and a client asking while it registers can lock up (libatspi
    // 2.46's nested dispatch). The window is Qt's alone to present.
    qputenv("NO_AT_BRIDGE", "1");
    // A signal's end within a second even when the window's thread never
    // comes back (SignalExit catches them from the application on); it
    // outlives everything below, whose ends may hang too.
    const diapason::SignalDeadline deadline([](std::chrono::steady_clock::time_point giveUpAt) {
        diapason::endSystemTonesNow(giveUpAt);
    });
    auto app = openWindowApplication(argc, argv);

    // Every window, the message box too, whose own loop would otherwise hold
    // the program past the close. Caught until the tone output has let the
    // loop's fade-out play: a signal meanwhile is the program's end too.
    std::optional<diapason::SignalExit> endSignals(std::in_place,
                                                   [] { QApplication::closeAllWindows(); });
    int status = 0;
    // The display lost while the window is open: its own status, not the
    // toolkit's 1, a refused note's. Before the tone output, so that the
    // loop fades out first.
    std::optional<diapason::DisplayLostExit> displayLost(std::in_place, diapason::kExitNoDisplay);
    {
        // The display gone, the loop still fades out.
        diapason::ToolkitExitTone tone(
            diapason::makeSystemToneOutput(diapason::DeviceOpening::AtOnce));
        // Tones start and return at once; their ends come through the event loop.
        diapason::ToneReports reporting(tone, &diapason::postToApplication);
        // The stored timbre, or this run's from the command line.
        diapason::UserSettings settings(diapason::userSettingsPath(),
                                        [](std::string_view path, std::string_view why) {
                                            diapason::reportSettingNotStored(path, why);
                                        });
        diapason::QtTimbreStore timbreStore(settings);
        diapason::TimbreChoice timbre(reporting, timbreStore, command.timbre);
        diapason::MainForm window(reporting, command.reference);
        diapason::addTimbreMenus(window, timbre);
        const diapason::WindowGoneFilter gone(window, [] { QApplication::closeAllWindows(); });
        window.move(openingPlace(window));
        window.show();
        status = QApplication::exec();
        displayLost.reset();
        // The tone output lets the loop's fade-out play as it goes.
    }
    const int caught = endSignals->caught();
    endSignals.reset();
    app.reset();
    return diapason::exitStatus(caught, status);
}
