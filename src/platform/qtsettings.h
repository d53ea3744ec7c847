// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The user's settings between runs, in the user's configuration directory
// ($XDG_CONFIG_HOME, else ~/.config): the file Diapason/Diapason.conf, in
// QSettings' native format, read and written safely (settingsfile.h). The
// timbre is its key "timbre".

#include "settingsfile.h"
#include "timbrechoice.h"

#include <functional>
#include <string>
#include <string_view>

namespace diapason {

std::string userSettingsPath();

// The settings file of a run. A setting that cannot be stored is told to
// notStored, with the file's path and why in words, once in the run: the
// next ones fail for the same reason, and are kept for the run as well.
class UserSettings
{
public:
    using NotStored = std::function<void(std::string_view path, std::string_view why)>;

    UserSettings(std::string path, NotStored notStored);

    std::optional<std::string> value(std::string_view key) const { return m_file.value(key); }
    void setValue(std::string_view key, std::string_view value);

private:
    SettingsFile m_file;
    NotStored m_notStored;
    bool m_told = false;
};

class QtTimbreStore final : public TimbreStore
{
public:
    explicit QtTimbreStore(UserSettings& settings) : m_settings(settings) {}

    std::optional<std::string> read() const override;
    void write(std::string_view setting) override;

private:
    UserSettings& m_settings;
};

} // namespace diapason
