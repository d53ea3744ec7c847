// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a main window opens: centred on its screen's work area, or, with
// another open, a title bar's height below and right of the newest, kept in
// the work area of that window's screen.

#include "openingplace.h"

#include <gtest/gtest.h>

namespace diapason {
namespace {

struct Opening
{
    const char* tag;
    std::optional<ScreenRect> newest;
    int width;
    int height;
    ScreenRect area;
    ScreenPoint expected;
};

constexpr ScreenRect kScreen = {0, 0, 1024, 768};
// A second screen right of the first, its task bar at its top.
constexpr ScreenRect kRightScreen = {1024, 40, 2048, 768};

// Windows of 260 x 110 pixels, cascading by 22.
const Opening kOpenings[] = {
    {"alone_centred", std::nullopt, 260, 110, kScreen, {382, 329}},
    // An odd room left over goes right and below.
    {"alone_odd_room_left_over", std::nullopt, 261, 111, kScreen, {381, 328}},
    {"alone_on_a_screen_below_a_task_bar", std::nullopt, 260, 110, kRightScreen, {1406, 349}},
    {"from_a_centred_window", ScreenRect{382, 329, 642, 439}, 260, 110, kScreen, {404, 351}},
    {"at_the_right_edge", ScreenRect{800, 100, 1060, 210}, 260, 110, kScreen, {764, 122}},
    {"at_the_bottom_edge", ScreenRect{100, 700, 360, 810}, 260, 110, kScreen, {122, 658}},
    {"in_the_bottom_right_corner", ScreenRect{764, 658, 1024, 768}, 260, 110, kScreen, {764, 658}},
    {"newest_partly_off_the_top_left", ScreenRect{-300, -200, -40, -90}, 260, 110, kScreen, {0, 0}},
    {"on_the_newest_ones_screen",
     ScreenRect{1500, 300, 1760, 410},
     260,
     110,
     kRightScreen,
     {1522, 322}},
    {"under_that_screens_task_bar",
     ScreenRect{1500, 0, 1760, 110},
     260,
     110,
     kRightScreen,
     {1522, 40}},
    // Its title bar stays on the screen, where it can be moved from.
    {"larger_than_the_work_area", ScreenRect{10, 10, 1210, 910}, 1200, 900, kScreen, {0, 0}},
};

TEST(OpeningPlace, CentredAloneElseCascadedFromTheNewestWithinTheWorkArea)
{
    for (const Opening& row : kOpenings) {
        SCOPED_TRACE(row.tag);
        const ScreenPoint place = openingCorner(row.width, row.height, row.area, row.newest, 22);
        EXPECT_EQ(place.x, row.expected.x);
        EXPECT_EQ(place.y, row.expected.y);
    }
}

} // namespace
} // namespace diapason
