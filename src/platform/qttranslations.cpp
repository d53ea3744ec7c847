// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qttranslations.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace diapason {

bool installQtTranslations(QCoreApplication& app, const QLocale& locale)
{
    // qtbase holds every text of the modules the program uses (Core, Gui,
    // Widgets); it is what Qt's "qt" catalogue would load of itself.
    auto* translator = new QTranslator(&app);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    // Each catalogue says which way its language runs, and Qt would mirror
    // every window after it.
    if (qobject_cast<QGuiApplication*>(&app) != nullptr) {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    return true;
}

} // namespace diapason
