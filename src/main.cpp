// Builds the window and its tone output, and runs until the window is closed.

#include "mainform.h"
#include "tone_system.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The message box's title. No display name: Qt would append it to the
    // window's title.
    QApplication::setApplicationName(QStringLiteral("Diapason"));

    const auto tone = diapason::makeSystemToneOutput();
    diapason::MainForm window(*tone);
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
