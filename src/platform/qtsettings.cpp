// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtsettings.h"

#include <QSettings>
#include <QString>

namespace diapason {
namespace {

const auto kKey = QStringLiteral("timbre");

// Named here rather than through the application's names, which the message
// box's title and the desktop entry own. The native format is, on Linux, the
// text file Diapason.conf.
QSettings userSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Diapason"),
                     QStringLiteral("Diapason"));
}

} // namespace

std::optional<std::string> QtTimbreStore::read() const
{
    const QSettings settings = userSettings();
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    const QVariant value = settings.value(kKey);
    // A list or a number is no word of ours: toString() would give it a
    // meaning it does not have.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString().toStdString();
}

void QtTimbreStore::write(std::string_view setting)
{
    QSettings settings = userSettings();
    settings.setValue(kKey,
                      QString::fromUtf8(setting.data(), static_cast<qsizetype>(setting.size())));
    settings.sync();
}

} // namespace diapason
