// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtapplication.h"

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <vector>

namespace diapason {

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};

std::vector<HeldMessage>* g_held = nullptr;
int (*g_noDisplay)() = nullptr;

// While the application is built, the only fatal message the toolkit gives
// is the one of a platform that could not be opened: Qt then aborts as soon
// as the handler returns, so it must not return.
void holdMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::_Exit(g_noDisplay());
    }
    g_held->push_back({type, QByteArray(context.file), context.line, QByteArray(context.function),
                       QByteArray(context.category), text});
}

} // namespace

std::unique_ptr<QApplication> openApplication(int& argc, char** argv, int (*noDisplay)())
{
    std::vector<HeldMessage> held;
    g_held = &held;
    g_noDisplay = noDisplay;
    const QtMessageHandler before = qInstallMessageHandler(holdMessages);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    g_held = nullptr;
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(
            message.file.isNull() ? nullptr : message.file.constData(), message.line,
            message.function.isNull() ? nullptr : message.function.constData(),
            message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return application;
}

} // namespace diapason
