// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "graphprofile.h"

#include <charconv>
#include <optional>
#include <regex>
#include <sstream>

namespace diapason::testing {

namespace {

// Turns the profiler's text into late cycles, and those into a message a person can read.
// lateCycles cuts the log into whole lines, splits each into fields and keeps the cycles that are
// both measurable and late, each with the id of the node that finished last. profiledNodes reads
// the ids' names from a plot file, and describeLateCycles joins the two by id. The functions share
// no state, and a line or a field that cannot be read is passed over without an error.
constexpr std::size_t kCycleColumns = 4;
constexpr std::size_t kNodeColumns = 8;
constexpr std::int64_t kFinishedState = 3;
// Times beyond this are not the graph's own yet.
constexpr std::int64_t kLongestTimeUs = 1'000'000;

// Gives one field more than there are tabs, so an empty line is one empty field. The fields are
// views into the line and live only as long as the log's text.
std::vector<std::string_view> split(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string_view::npos ? tab : tab - from));
        if (tab == std::string_view::npos) {
            return fields;
        }
        from = tab + 1;
    }
}

// The blanks are skipped by hand, as std::from_chars takes no leading space. A field of blanks
// alone or a number too large for 64 bits gives nullopt; characters after the digits are ignored.
std::optional<std::int64_t> number(std::string_view field)
{
    while (!field.empty() && field.front() == ' ') {
        field.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || field.empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::vector<LateCycle> lateCycles(std::string_view log)
{
    std::vector<LateCycle> late;
    std::vector<std::string_view> lines;
    for (std::size_t from = 0; from < log.size();) {
        const std::size_t end = log.find('\n', from);
        if (end == std::string_view::npos) {
            break; // half written
        }
        lines.push_back(log.substr(from, end - from));
        from = end + 1;
    }
    // The first line has no cycle before it to be measured from.
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const std::vector<std::string_view> fields = split(lines[index]);
        if (fields.size() < kCycleColumns) {
            continue;
        }
        const std::optional<std::int64_t> sinceLast = number(fields[0]);
        const std::optional<std::int64_t> ended = number(fields[1]);
        const std::optional<std::int64_t> period = number(fields[3]);
        // The index still counts a line passed over here, so a cycle's number remains its line's
        // number in the log.
        if (!sinceLast || !ended || !period || *period <= 0) {
            continue;
        }
        LateCycle cycle{.cycle = static_cast<std::int64_t>(index),
                        .periodUs = *period,
                        .sinceLastUs = *sinceLast,
                        .endedUs = *ended};
        bool measured = *sinceLast < kLongestTimeUs && *ended < kLongestTimeUs;
        // Only whole groups of eight are read: two blank fields left at a line's end make no node.
        for (std::size_t at = kCycleColumns; at + kNodeColumns <= fields.size();
             at += kNodeColumns) {
            const std::optional<std::int64_t> id = number(fields[at]);
            const std::optional<std::int64_t> signalled = number(fields[at + 1]);
            const std::optional<std::int64_t> awake = number(fields[at + 2]);
            const std::optional<std::int64_t> finished = number(fields[at + 3]);
            const std::optional<std::int64_t> state = number(fields[at + 6]);
            if (!id || !signalled || !awake || !finished || !state) {
                continue;
            }
            // One such time rules out the whole cycle, not just the node. This comes before the
            // state is looked at, because a node in its first cycle may not have finished yet.
            if (*signalled >= kLongestTimeUs || *awake >= kLongestTimeUs ||
                *finished >= kLongestTimeUs) {
                measured = false;
            }
            // A node that has not finished may show 0 as its finishing time, so the state decides
            // first. With nodes finishing at 67 and 70, the second replaces the first; on a tie
            // the later column wins.
            if (*state == kFinishedState && *finished >= cycle.lastFinishedUs) {
                cycle.lastNode = static_cast<std::uint32_t>(*id);
                cycle.lastSignalledUs = *signalled;
                cycle.lastAwakeUs = *awake;
                cycle.lastFinishedUs = *finished;
            }
        }
        // More than one and a half periods, kept in whole numbers: for a period of 5333, 8000 is
        // late (16000 > 15999) and 7999 is not (15998).
        const bool wokeLate = 2 * *sinceLast > 3 * *period;
        const bool endedLate = *ended > *period;
        if (measured && (wokeLate || endedLate)) {
            late.push_back(cycle);
        }
    }
    return late;
}

std::map<std::uint32_t, std::string> profiledNodes(std::string_view plot)
{
    std::map<std::uint32_t, std::string> names;
    const std::regex title("title \"([^\"/]+)/([0-9]+)\"");
    // A copy that must outlive the loop, as the matches point into it. A title without a slash and
    // a number, such as "Audio period", does not match.
    const std::string text(plot);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), title);
         it != std::sregex_iterator(); ++it) {
        names[static_cast<std::uint32_t>(std::stoul((*it)[2]))] = (*it)[1];
    }
    return names;
}

std::string describeLateCycles(const std::vector<LateCycle>& late, std::int64_t cycles,
                               const std::map<std::uint32_t, std::string>& names)
{
    std::ostringstream text;
    if (late.empty()) {
        text << "the graph ran each of its " << cycles << " cycles on time";
        return text.str();
    }
    text << late.size() << " of the graph's " << cycles << " cycles ran late:";
    for (const LateCycle& c : late) {
        text << "\n  cycle " << c.cycle << " (" << c.periodUs << " us): began " << c.sinceLastUs
             << " us after the last, ended " << c.endedUs << " us in";
        // A node is named only when the cycle ended late; one that merely began late has no node
        // to answer for it. An id of 0 means that no finished node was found. An id without a name
        // is written as "node/40".
        if (c.endedUs > c.periodUs && c.lastNode != 0) {
            const auto name = names.find(c.lastNode);
            text << "; last to finish: "
                 << (name != names.end() ? name->second : std::string("node")) << "/" << c.lastNode
                 << ", signalled at " << c.lastSignalledUs << ", awake at " << c.lastAwakeUs
                 << ", finished at " << c.lastFinishedUs;
        }
    }
    return text.str();
}

} // namespace diapason::testing
