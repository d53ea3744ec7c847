// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the message box's text and button go, from the sizes measured on
// it, and where the box opens over its owner.

#include "messageboxlayout.h"

#include <gtest/gtest.h>

namespace diapason {
namespace {

// RECT has no equality operator of its own, so the edges are compared one by one; each check is
// non-fatal, and a failure still lets the other edges be reported.
void expectRect(const RECT& actual, const RECT& expected)
{
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
}

TEST(MessageBoxLayout, TheTextWithItsMarginsWideEnoughForTheButtonAndTheTitle)
{
    const struct
    {
        const char* tag;
        // Already in pixels for the row's dpi, as the sizes are: the function gets no dpi, so the
        // last row doubles its inputs itself.
        int margin;
        SIZE button;
        SIZE text;
        // A least width for the whole client area, margins included; 0 leaves the text and the
        // button to decide.
        int titleRoom;
        // Spans the client width less two margins a side, even past a short text: 190 - 22 = 168,
        // where 40 of text would end at 62.
        RECT label;
        // Centred, the half pixel dropped: (244 - 75) / 2 gives 84. Its top is one margin below
        // the label, 38 + 11 = 49.
        RECT buttonPlace;
        int clientWidth;
        // Two margins above the text, one between, one below the button: 22 + 16 + 11 + 23 + 11 =
        // 83.
        int clientHeight;
    } rows[] = {
        {"the text the widest",
         11,
         {75, 23},
         {200, 16},
         190,
         {22, 22, 222, 38},
         {84, 49, 159, 72},
         244,
         83},
        {"the title wider than a short text",
         11,
         {75, 23},
         {40, 16},
         190,
         {22, 22, 168, 38},
         {57, 49, 132, 72},
         190,
         83},
        {"the button the widest, no title room known",
         11,
         {75, 23},
         {40, 16},
         0,
         {22, 22, 97, 38},
         {22, 49, 97, 72},
         119,
         83},
        {"a long title",
         11,
         {75, 23},
         {200, 16},
         400,
         {22, 22, 378, 38},
         {162, 49, 237, 72},
         400,
         83},
        {"at twice the dpi",
         22,
         {150, 46},
         {400, 32},
         380,
         {44, 44, 444, 76},
         {169, 98, 319, 144},
         488,
         166},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        const MessageBoxLayout laid =
            layOutMessageBox(row.margin, row.button, row.text, row.titleRoom);
        expectRect(laid.label, row.label);
        expectRect(laid.button, row.buttonPlace);
        EXPECT_EQ(laid.clientWidth, row.clientWidth);
        EXPECT_EQ(laid.clientHeight, row.clientHeight);
    }
}

// The place is not held to the screen or the owner's corner: a box 400 wide over an owner 200 wide
// from 100 opens at 100 - 100 = 0.
TEST(MessageBoxLayout, OpensCentredOverItsOwner)
{
    const struct
    {
        const char* tag;
        RECT owner;
        int width;
        int height;
        // The box's top left corner, in the owner's coordinates, so negative ones are expected
        // too: -300 + (400 - 200) / 2 = -200.
        POINT place;
    } rows[] = {
        {"over the window", {100, 100, 500, 300}, 200, 100, {200, 150}},
        {"on the work area, odd sizes rounded down", {0, 0, 1024, 768}, 245, 109, {389, 329}},
        {"over a window partly off the screen", {-300, -100, 100, 100}, 200, 100, {-200, -50}},
        {"wider than its owner", {100, 100, 300, 200}, 400, 150, {0, 75}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tag);
        const POINT place = centredOver(row.owner, row.width, row.height);
        EXPECT_EQ(place.x, row.place.x);
        EXPECT_EQ(place.y, row.place.y);
    }
}

} // namespace
} // namespace diapason
