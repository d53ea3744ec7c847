// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "graphprofile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace diapason {
namespace testing {

// Checks the reading of the profiler's log and the message made from it, on short texts kept here.
// Log lines are joined into small logs, lateCycles reads them, and the cycles it finds are
// compared field by field; a second test takes names from a plot text and passes them on to the
// message. The printer stands in LateCycle's own namespace, where GoogleTest looks for it, so that
// a failed comparison shows figures instead of raw bytes.
void PrintTo(const LateCycle& c, std::ostream* out)
{
    *out << "{cycle " << c.cycle << ", period " << c.periodUs << ", since last " << c.sinceLastUs
         << ", ended " << c.endedUs << ", last node " << c.lastNode << " " << c.lastSignalledUs
         << "/" << c.lastAwakeUs << "/" << c.lastFinishedUs << "}";
}

} // namespace testing

namespace {

using testing::LateCycle;

// Lines as pw-profiler logged them on this machine's private PipeWire (a
// 256-frame quantum, 5333 us): parec's stream is node 39, the program's 47.
constexpr const char* kOnTime =
    "5332\t36\t0\t5333\t39\t0\t13\t16\t0\t3\t3\t0\t47\t7\t17\t18\t10\t1\t3\t0\t \t \n";
// Begun 2133 us late: pipewire's own data thread or its timer.
constexpr const char* kDriverLate =
    "7466\t7466\t0\t5333\t39\t0\t62\t67\t0\t5\t3\t0\t47\t9\t68\t70\t59\t2\t3\t0\n";
// The nodes signalled a period late, parec's finishing past the period.
constexpr const char* kNodesLate =
    "0\t5343\t0\t5333\t40\t5344\t5372\t5386\t28\t14\t3\t0\t47\t5356\t5356\t0\t0\t0\t1\t0\n";
// A node's first cycle: its times from another clock.
constexpr const char* kFirstCycle =
    "7466\t7466\t0\t5333\t39\t2480532775\t2480532775\t0\t0\t0\t1\t0\n";

struct LateCase
{
    const char* tag;
    std::string log;
    std::vector<LateCycle> late;
};

TEST(GraphProfile, FindsTheCyclesThatRanLateAndWhoseTheyWere)
{
    // The expected figures follow LateCycle's order: cycle, period, since last, ended, then the
    // last node with its three times. The driver's row is late by its end, 7466 against 5333. In
    // the nodes' row, 47 is still in state 1, so 40 is the last to finish. The three lines left
    // out would each count as late by that same end: only their place, the other clock's times or
    // the missing line break keeps them out.
    const LateCase cases[] = {
        {"every cycle on time", std::string(kOnTime) + kOnTime, {}},
        {"the driver began late",
         std::string(kOnTime) + kDriverLate + kOnTime,
         {{1, 5333, 7466, 7466, 47, 9, 68, 70}}},
        {"the nodes signalled a period late, parec last",
         std::string(kOnTime) + kNodesLate,
         {{1, 5333, 0, 5343, 40, 5344, 5372, 5386}}},
        {"the first line, with no cycle before it", std::string(kDriverLate) + kOnTime, {}},
        {"a node's first cycle is not the graph's time", std::string(kOnTime) + kFirstCycle, {}},
        {"the last line half written", std::string(kOnTime) + "7466\t7466\t0\t5333\t39", {}},
        {"an empty log", "", {}},
    };
    for (const LateCase& c : cases) {
        // Puts the row's tag into a failure's message, as all the rows share one test.
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(testing::lateCycles(c.log), c.late);
    }
}

TEST(GraphProfile, NamesTheNodesFromThePlotAndSaysWhoseCycleWasLate)
{
    // The first title has no id and must give no name.
    const std::string plot =
        "plot \"/tmp/x/profiler.log\" using 1 title \"Audio period\" with lines, "
        "\"/tmp/x/profiler.log\" using 8 title \"parec/40\" with lines, "
        "\"/tmp/x/profiler.log\" using 16 title \"tonepulsetest/47\" with lines\n";
    const auto names = testing::profiledNodes(plot);
    EXPECT_EQ(names, (std::map<std::uint32_t, std::string>{{40, "parec"}, {47, "tonepulsetest"}}));
    EXPECT_EQ(testing::describeLateCycles({}, 577, names),
              "the graph ran each of its 577 cycles on time");
    // Cycle 9 carries a last node too, but it ended at 5300, within its 5333, so the message
    // leaves the node out.
    EXPECT_EQ(testing::describeLateCycles(
                  {{1, 5333, 0, 5343, 40, 5344, 5372, 5386}, {9, 5333, 7466, 5300, 47, 9, 68, 70}},
                  610, names),
              "2 of the graph's 610 cycles ran late:\n"
              "  cycle 1 (5333 us): began 0 us after the last, ended 5343 us in; last to finish: "
              "parec/40, signalled at 5344, awake at 5372, finished at 5386\n"
              "  cycle 9 (5333 us): began 7466 us after the last, ended 5300 us in");
}

} // namespace
} // namespace diapason
