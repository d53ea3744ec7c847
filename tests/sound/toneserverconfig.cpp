// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "toneserverconfig.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace diapason::testing {

namespace {

// The carriage return is here because parse cuts lines at '\n' only; without it a CRLF file would
// leave '\r' at the end of names and values.
constexpr std::string_view kBlanks = " \t\r";

// The result is a view into the caller's characters, so it must not outlive them. For "  a b  "
// the first non-blank is at 2 and the last at 4, giving 3 characters, "a b".
std::string_view trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    // On an empty or all-blank text, substr would throw std::out_of_range for npos.
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace

// Takes one line per turn, and the order of the checks decides its meaning: blank or comment, then
// indented, then header, then key. So an indented "[x]" or "a = b" is text of the value above it,
// not a header or a key.
ServerConfig ServerConfig::parse(std::string_view text, const std::string& origin)
{
    ServerConfig config;
    config.m_origin = origin;
    std::vector<std::string> sections;
    std::string section;
    // The entry that indented lines continue; none right after a header.
    Entry* current = nullptr;
    int lineNumber = 0;
    const auto fail = [&](const std::string& why) {
        throw std::runtime_error(origin + ":" + std::to_string(lineNumber) + ": " + why);
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack its '\n'. npos + 1 wraps to 0, so without this case the same text
        // would be read forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        const std::string_view content = trimmed(line);
        // Comes before the indentation check, so an indented comment neither joins a value nor
        // ends it. It also ensures that line.front() below has a character to read.
        if (content.empty() || content.front() == '#') {
            continue;
        }
        // Asks line, not content, which has already lost its indentation.
        if (line.front() == ' ' || line.front() == '\t') {
            if (current == nullptr) {
                fail("an indented line that continues no key");
            }
            current->lines.emplace_back(content);
            continue;
        }
        if (content.front() == '[') {
            // "[s]" is the shortest header. Refusing "[" and "[]" here keeps size() - 2 below from
            // wrapping or giving an empty name.
            if (content.size() < 3 || content.back() != ']') {
                fail("a section is a name in brackets");
            }
            section = std::string(content.substr(1, content.size() - 2));
            if (std::ranges::find(sections, section) != sections.end()) {
                fail("[" + section + "] twice");
            }
            sections.push_back(section);
            // Otherwise an indented line after the header would be added to the last key of the
            // section before.
            current = nullptr;
            continue;
        }
        if (sections.empty()) {
            fail("a key before any [section]");
        }
        // The first '=' splits, so "k = a=b" has the value "a=b".
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            fail("neither a [section] nor key = value");
        }
        const std::string key(trimmed(content.substr(0, equals)));
        if (key.empty()) {
            fail("a value without a key");
        }
        for (const Entry& e : config.m_entries) {
            if (e.section == section && e.key == key) {
                fail(key + " twice in [" + section + "]");
            }
        }
        const std::string_view value = trimmed(content.substr(equals + 1));
        config.m_entries.push_back({section, key, {}});
        // Taken anew after each push_back, which may move the entries and leave the old pointer
        // dangling.
        current = &config.m_entries.back();
        // An empty value adds no line, so "k =" followed by an indented "a" gives {"a"}, not {"",
        // "a"}.
        if (!value.empty()) {
            current->lines.emplace_back(value);
        }
    }
    return config;
}

const ServerConfig& ServerConfig::shared()
{
    // If the lambda throws, the static stays uninitialized and the next call reads the file again.
    static const ServerConfig config = [] {
        std::ifstream in(DIAPASON_SOUND_SERVERS_INI);
        if (!in) {
            throw std::runtime_error(std::string("cannot read ") + DIAPASON_SOUND_SERVERS_INI);
        }
        std::stringstream text;
        text << in.rdbuf();
        return parse(text.str(), DIAPASON_SOUND_SERVERS_INI);
    }();
    return config;
}

// The reference points into m_entries and is good only while this config lives.
const ServerConfig::Entry& ServerConfig::find(std::string_view section, std::string_view key) const
{
    for (const Entry& e : m_entries) {
        if (e.section == section && e.key == key) {
            return e;
        }
    }
    throw std::runtime_error(m_origin + ": no " + std::string(key) + " in [" +
                             std::string(section) + "]");
}

std::vector<std::string> ServerConfig::lines(std::string_view section, std::string_view key) const
{
    return find(section, key).lines;
}

std::string ServerConfig::value(std::string_view section, std::string_view key) const
{
    const std::vector<std::string>& all = find(section, key).lines;
    // A key with an empty value has no lines and is refused too; front() needs at least one.
    if (all.size() != 1) {
        throw std::runtime_error(m_origin + ": " + std::string(key) + " in [" +
                                 std::string(section) + "] is not one line");
    }
    return all.front();
}

// Unlike find, gives an empty list for an unknown section instead of throwing.
std::vector<std::string> ServerConfig::keys(std::string_view section) const
{
    std::vector<std::string> result;
    for (const Entry& e : m_entries) {
        if (e.section == section) {
            result.push_back(e.key);
        }
    }
    return result;
}

// Copies line from left to right, with `from` just past the last placeholder. Text put in is not
// searched again, so a "${" inside it stays as it is. In "-d ${sink}.monitor", open is 3 and close
// 9, the name is the 4 characters from 5, and from becomes 10.
std::string ServerConfig::substitute(const std::string& line, const Names& names) const
{
    std::string result;
    std::size_t from = 0;
    for (std::size_t open = line.find("${"); open != std::string::npos;
         open = line.find("${", from)) {
        const std::size_t close = line.find('}', open);
        if (close == std::string::npos) {
            throw std::runtime_error(m_origin + ": ${ without } in \"" + line + "\"");
        }
        const std::string name = line.substr(open + 2, close - open - 2);
        result += line.substr(from, open - from);
        // The caller's names come first and so hide keys of [sink] with the same name.
        if (const auto given = names.find(name); given != names.end()) {
            result += given->second;
        } else if (name == "sink") {
            result += value("sink", "name");
        } else if (const std::vector<std::string> sink = keys("sink");
                   std::ranges::find(sink, name) != sink.end()) {
            // Goes through value, so a key of [sink] with no line or several throws.
            result += value("sink", name);
        } else {
            throw std::runtime_error(m_origin + ": nothing to put for ${" + name + "} in \"" +
                                     line + "\"");
        }
        from = close + 1;
    }
    return result + line.substr(from);
}

std::vector<std::string> ServerConfig::expanded(std::string_view section, std::string_view key,
                                                const Names& names) const
{
    std::vector<std::string> result;
    for (const std::string& line : find(section, key).lines) {
        result.push_back(substitute(line, names));
    }
    return result;
}

} // namespace diapason::testing
