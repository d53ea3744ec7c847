// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtsettings.h"

#include <QStandardPaths>
#include <QString>

namespace diapason {
namespace {

constexpr std::string_view kTimbreKey = "timbre";

std::string_view whyNotStored(SettingsWrite result)
{
    switch (result) {
    case SettingsWrite::NotRegularFile:
        return "ce n'est pas un fichier ordinaire";
    case SettingsWrite::Refused:
        return "écriture refusée";
    case SettingsWrite::DiskFull:
        return "disque plein";
    // Named so that the switch covers each result without a default; setValue returns on Stored
    // before it asks for words.
    case SettingsWrite::Stored:
    case SettingsWrite::Failed:
        break;
    }
    return "erreur d'écriture";
}

} // namespace

std::string userSettingsPath()
{
    // Where QSettings' native format keeps a user's settings for the
    // organisation and application "Diapason".
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The generic location carries no organisation or application name, so both are added here:
    // ~/.config gives ~/.config/Diapason/Diapason.conf.
    return (folder + QStringLiteral("/Diapason/Diapason.conf")).toStdString();
}

UserSettings::UserSettings(std::string path, NotStored notStored)
    : m_file(std::move(path)), m_notStored(std::move(notStored))
{
}

void UserSettings::setValue(std::string_view key, std::string_view value)
{
    const SettingsWrite result = m_file.setValue(key, value);
    // The write above is tried on each call, even after a failure was told: m_told silences the
    // telling alone, and a later success does not reset it.
    if (result == SettingsWrite::Stored || m_told)
        return;
    // Set before the call, so that a setValue made from within notStored cannot tell a second
    // time.
    m_told = true;
    m_notStored(m_file.path(), whyNotStored(result));
}

std::optional<std::string> QtTimbreStore::read() const { return m_settings.value(kTimbreKey); }

// Returns nothing of a failure to the caller: it is heard of through the UserSettings' notStored
// alone.
void QtTimbreStore::write(std::string_view setting) { m_settings.setValue(kTimbreKey, setting); }

} // namespace diapason
