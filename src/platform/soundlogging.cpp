// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "soundlogging.h"

#include "soundlog.h"

#include <QLoggingCategory>
#include <QString>

namespace diapason {

namespace {

Q_LOGGING_CATEGORY(lcSound, "diapason.sound", QtWarningMsg)

void toCategory(std::string_view line)
{
    // The view need not end in a null, so its length goes along; noquote keeps QDebug from putting
    // the line in quotes and escaping its characters.
    qCInfo(lcSound).noquote() << QString::fromUtf8(line.data(),
                                                   static_cast<qsizetype>(line.size()));
}

} // namespace

void installSoundLogging() { setSoundLog(&toCategory); }

} // namespace diapason
