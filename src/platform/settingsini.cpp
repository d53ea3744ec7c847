// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsini.h"

#include <vector>

namespace diapason {
namespace {

constexpr std::string_view kGeneral = "General";
constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool isPlainWord(std::string_view text)
{
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == '+';
        if (!plain)
            return false;
    }
    return true;
}

// One line of the text, its end of line (\n, \r\n or none) left out.
struct Line
{
    std::string_view text;
    // "[Name]": the section it opens.
    std::optional<std::string_view> section;
    // "key=value", trimmed; a comment or a blank line has neither.
    std::string_view key;
    std::string_view value;
    bool inGeneral = false;
};

std::vector<Line> linesOf(std::string_view text)
{
    std::vector<Line> lines;
    // Keys before any section header are [General]'s, as QSettings has them.
    bool inGeneral = true;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        Line line{raw, std::nullopt, {}, {}, false};
        const std::string_view content = trimmed(raw);
        if (content.size() >= 2 && content.front() == '[' && content.back() == ']') {
            line.section = content.substr(1, content.size() - 2);
            inGeneral = *line.section == kGeneral;
        } else if (!content.empty() && content.front() != ';' && content.front() != '#') {
            const auto equals = content.find('=');
            if (equals != std::string_view::npos) {
                line.key = trimmed(content.substr(0, equals));
                line.value = trimmed(content.substr(equals + 1));
            }
        }
        line.inGeneral = inGeneral;
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::optional<std::string> iniValue(std::string_view text, std::string_view key)
{
    std::optional<std::string_view> found;
    for (const Line& line : linesOf(text)) {
        if (line.inGeneral && !line.section && !key.empty() && line.key == key)
            found = line.value;
    }
    if (!found || !isPlainWord(*found))
        return std::nullopt;
    return std::string(*found);
}

std::optional<std::string> withIniValue(std::string_view text, std::string_view key,
                                        std::string_view value)
{
    if (key.empty() || !isPlainWord(key) || !isPlainWord(value))
        return std::nullopt;
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    const std::vector<Line> lines = linesOf(text);
    // Where the new line goes when the key has none: after [General]'s last
    // key, else after its header, else in a section of its own put first.
    std::optional<std::size_t> after;
    bool written = false;
    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.inGeneral && !line.section && line.key == key) {
            if (!written)
                result += keyLine + "\n";
            written = true;
            continue;
        }
        result += std::string(line.text) + "\n";
        if (line.inGeneral && (line.section || !line.key.empty()))
            after = result.size();
    }
    if (written)
        return result;
    if (after) {
        result.insert(*after, keyLine + "\n");
        return result;
    }
    return "[" + std::string(kGeneral) + "]\n" + keyLine + "\n" + (result.empty() ? "" : "\n") +
           result;
}

} // namespace diapason
