// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// What PipeWire's own profiler (pw-profiler) logged of the graph's cycles,
// read for the cycles that ran late: a gap in a recording made on a loaded
// machine is then told apart from a fault of the program. No server here:
// the log's text in, the late cycles out, so the reading is checked from a
// table.
//
// A line per cycle, tab-separated, times in microseconds: the time since the
// driver's last cycle began, when the cycle ended (after it began), the
// driver's delay, the cycle's length as the quantum sets it; then eight
// columns per node the driver ran: its id, when it was signalled, awoke and
// finished (after the cycle began), the wake's latency, its run's length, its
// state (3: finished), and one unused.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace diapason::testing {

struct LateCycle
{
    // The line's number in the log, from 0.
    std::int64_t cycle = 0;
    std::int64_t periodUs = 0;
    // Since the last cycle began; more than half a period past it: the
    // driver itself (pipewire's data thread, its timer) woke late.
    std::int64_t sinceLastUs = 0;
    std::int64_t endedUs = 0;
    // The node that finished last, when the cycle ended past its period.
    std::uint32_t lastNode = 0;
    std::int64_t lastSignalledUs = 0;
    std::int64_t lastAwakeUs = 0;
    std::int64_t lastFinishedUs = 0;

    bool operator==(const LateCycle&) const = default;
};

// The cycles that began more than half a period late or ended past their
// period. The first line (no cycle before it) and the log's last line may be half written and is
// left out, as are lines whose times are not yet the graph's (a node's first cycle gives times from
// another clock, beyond a second).
std::vector<LateCycle> lateCycles(std::string_view log);

// The nodes' names by id, from the plot files the profiler leaves ("parec/38").
std::map<std::uint32_t, std::string> profiledNodes(std::string_view plot);

// One line per late cycle, or that there was none; nodes named when known.
std::string describeLateCycles(const std::vector<LateCycle>& late, std::int64_t cycles,
                               const std::map<std::uint32_t, std::string>& names);

} // namespace diapason::testing
