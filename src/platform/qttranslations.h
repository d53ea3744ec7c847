// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLocale>

class QCoreApplication;

namespace diapason {

// Qt's own texts (a box's context menu, the names a screen reader gives to
// actions, the buttons of Qt's dialogs) in the user's language, from Qt's
// catalogue for that locale in Qt's translations directory. The program's own
// texts are French and are not translated. Returns whether a catalogue was
// found; with none, Qt's texts stay English. The window keeps its left to
// right layout under a catalogue of a right to left language: its places are
// fixed and its texts French.
bool installQtTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

} // namespace diapason
