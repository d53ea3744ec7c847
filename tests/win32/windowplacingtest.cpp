// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a second main window opens: a title bar's height below and right
// of the newest, kept in the work area of that window's screen.

#include "windowplacing.h"

#include <gtest/gtest.h>

namespace diapason {
namespace {

struct Cascade
{
    const char* tag;
    RECT newest;
    int width;
    int height;
    RECT area;
    POINT expected;
};

constexpr RECT kScreen = {0, 0, 1024, 768};
// A second screen right of the first, its task bar at its top.
constexpr RECT kRightScreen = {1024, 40, 2048, 768};

// Windows of 260 x 110 pixels, cascading by 22.
const Cascade kCascades[] = {
    {"from_a_centred_window", {382, 329, 642, 439}, 260, 110, kScreen, {404, 351}},
    {"at_the_right_edge", {800, 100, 1060, 210}, 260, 110, kScreen, {764, 122}},
    {"at_the_bottom_edge", {100, 700, 360, 810}, 260, 110, kScreen, {122, 658}},
    {"in_the_bottom_right_corner", {764, 658, 1024, 768}, 260, 110, kScreen, {764, 658}},
    {"newest_partly_off_the_top_left", {-300, -200, -40, -90}, 260, 110, kScreen, {0, 0}},
    {"on_the_newest_ones_screen", {1500, 300, 1760, 410}, 260, 110, kRightScreen, {1522, 322}},
    {"under_that_screens_task_bar", {1500, 0, 1760, 110}, 260, 110, kRightScreen, {1522, 40}},
    // Its title bar stays on the screen, where it can be moved from.
    {"larger_than_the_work_area", {10, 10, 1210, 910}, 1200, 900, kScreen, {0, 0}},
};

TEST(WindowPlacing, ASecondWindowCascadesFromTheNewestWithinTheWorkArea)
{
    for (const Cascade& row : kCascades) {
        SCOPED_TRACE(row.tag);
        const POINT place = cascadedFrom(row.newest, row.width, row.height, 22, row.area);
        EXPECT_EQ(place.x, row.expected.x);
        EXPECT_EQ(place.y, row.expected.y);
    }
}

} // namespace
} // namespace diapason
