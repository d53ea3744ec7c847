// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The test sound servers' configuration, tests/support/sound_servers.ini,
// which the end-to-end tests' harness (tests/e2e/desktop.py) reads with
// Python's configparser: the commands the servers are started and set with,
// the sink, the session manager's files.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace diapason::testing {

// The part of INI that configparser reads the same way: "[section]" and
// "key = value" at the start of a line, a value continued on the indented
// lines below it, "#" comments and blank lines on lines of their own. What
// configparser would read otherwise, or refuse, is refused here.
class ServerConfig
{
public:
    using Names = std::map<std::string, std::string, std::less<>>;

    // Throws std::runtime_error naming origin and the line it cannot read.
    static ServerConfig parse(std::string_view text, const std::string& origin);
    // tests/support/sound_servers.ini, read once; throws when it cannot be.
    static const ServerConfig& shared();

    // One entry per line of the value; throws when the key is missing.
    std::vector<std::string> lines(std::string_view section, std::string_view key) const;
    // A value of one line.
    std::string value(std::string_view section, std::string_view key) const;
    // The section's keys, in the file's order.
    std::vector<std::string> keys(std::string_view section) const;
    // lines() with each ${name} replaced by one of `names` or a key of
    // [sink] (${sink} is its name); throws on a name that is neither.
    std::vector<std::string> expanded(std::string_view section, std::string_view key,
                                      const Names& names = {}) const;

private:
    struct Entry
    {
        std::string section;
        std::string key;
        std::vector<std::string> lines;
    };
    const Entry& find(std::string_view section, std::string_view key) const;
    std::string substitute(const std::string& line, const Names& names) const;

    std::string m_origin;
    std::vector<Entry> m_entries;
};

} // namespace diapason::testing
