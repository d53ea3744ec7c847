// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The settings file on Linux, read and written so that no other kind of file
// at its path is read or replaced, whatever the user or another program put
// there: only a regular file is read (without blocking: a FIFO there is not
// waited on), and a write follows a symbolic link only to a regular file. A
// write goes into a new file in the target's folder, renamed over the target
// once it is whole: a full disk leaves the old file as it was. Any key in
// the file's [General] section (settingsini.h).

#include <optional>
#include <string>
#include <string_view>

namespace diapason {

enum class SettingsWrite {
    Stored,
    // A directory, a FIFO, a socket, a device, a link to one of them or a
    // dangling link: left as it is.
    NotRegularFile,
    // The file or its folder may not be written: by its permissions (a file
    // or a folder that nobody may write is left alone by root too), a
    // read-only mount, an unreadable file whose other settings would be lost.
    Refused,
    DiskFull,
    Failed,
};

class SettingsFile
{
public:
    explicit SettingsFile(std::string path) : m_path(std::move(path)) {}

    const std::string& path() const { return m_path; }

    // Nothing when the file is missing, is no regular file, cannot be read,
    // or has no plain value for the key.
    std::optional<std::string> value(std::string_view key) const;

    // Sets the key, the file's other lines kept; the folder is made if it is
    // missing. Anything but Stored leaves the file as it was.
    SettingsWrite setValue(std::string_view key, std::string_view value);

private:
    std::string m_path;
};

} // namespace diapason
