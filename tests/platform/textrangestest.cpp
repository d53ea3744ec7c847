// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textranges.h"

#include "fakes.h"
#include "screenreaderranges.h"

#include <climits>
#include <dbus/dbus.h>
#include <gtest/gtest.h>

namespace diapason {
namespace {

// Checks the limits put on what a screen reader may ask of a text, and that D-Bus filters can
// still be added and taken away. The first two tests are tables of pure calls: a range or a length
// goes in with the text's size, and the bounded one is compared. The last one uses a real libdbus
// connection to a server it opens itself, so it needs no session bus.
struct ExtentsCase
{
    const char* tag;
    TextRange asked;
    int longest;
    // An end of -1 stands for the text's end. With a longest text of 3, an end of 3 stays and an
    // end of 4 becomes -1; an end below -1 becomes 0. A start is held between 0 and 3, so {7, 2}
    // gives {3, 2}: the order of the two is not mended.
    TextRange measured;
};

// The boxes hold 3 characters at most in most rows ("440").
constexpr ExtentsCase kExtents[] = {
    {"whole_text_to_minus_1", {0, -1}, 3, {0, -1}},
    {"within_the_text", {1, 2}, 3, {1, 2}},
    {"to_the_longest_texts_end", {0, 3}, 3, {0, 3}},
    {"backwards_within_the_text", {2, 1}, 3, {2, 1}},
    {"every_int", {INT_MIN, INT_MAX}, 3, {0, -1}},
    {"to_ten_million", {0, 10000000}, 3, {0, -1}},
    {"one_past_the_longest_text", {1, 4}, 3, {1, -1}},
    {"from_before_the_start", {-5, 2}, 3, {0, 2}},
    {"from_before_the_start_to_minus_1", {INT_MIN, -1}, 3, {0, -1}},
    {"start_past_every_text", {INT_MAX - 1, INT_MAX}, 3, {3, -1}},
    {"start_past_every_text_end_within", {7, 2}, 3, {3, 2}},
    {"end_before_minus_1", {0, -2}, 3, {0, 0}},
    {"all_before_the_start", {INT_MIN, -2}, 3, {0, 0}},
    {"end_far_before_the_start", {0, INT_MIN}, 3, {0, 0}},
    {"empty_boxes", {0, 5}, 0, {0, -1}},
    {"empty_boxes_every_int", {INT_MIN, INT_MAX}, 0, {0, -1}},
    {"a_longer_box_elsewhere", {5, 40}, 1000, {5, 40}},
};

class ExtentsRangeTest : public ::testing::TestWithParam<ExtentsCase>
{
};

TEST_P(ExtentsRangeTest, IsBoundedToTheTexts)
{
    const ExtentsCase& row = GetParam();
    EXPECT_EQ(boundedExtentsRange(row.asked, row.longest), row.measured);
}

INSTANTIATE_TEST_SUITE_P(Table, ExtentsRangeTest, ::testing::ValuesIn(kExtents), testing::RowTag{});

struct InsertCase
{
    const char* tag;
    const char* text;
    int length;
    int cut;
};

// The cut counts UTF-16 units, not bytes: "\xC3\xA9t\xC3\xA9" is 5 bytes but gives 3, and the last
// row gives 1 for the digit and 2 for the surrogate pair. A negative length passes through
// unchanged.
constexpr InsertCase kInserts[] = {
    {"the_texts_own_length", "40", 2, 2},
    {"shorter", "409", 2, 2},
    {"past_the_text", "40", 1000, 2},
    {"every_int", "40", INT_MAX, 2},
    {"negative_as_the_caller_gave_it", "40", -1, -1},
    {"empty_text", "", 5, 0},
    {"two_byte_letters", "\xC3\xA9t\xC3\xA9", 1000, 3},
    {"a_three_byte_sign", "\xE2\x82\xAC", 9, 1},
    {"beyond_the_BMP_a_surrogate_pair", "4\xF0\x9D\x84\x9E", 1000, 3},
};

class InsertLengthTest : public ::testing::TestWithParam<InsertCase>
{
};

TEST_P(InsertLengthTest, IsTheTextsAtMost)
{
    const InsertCase& row = GetParam();
    EXPECT_EQ(boundedInsertLength(row.length, row.text), row.cut);
}

INSTANTIATE_TEST_SUITE_P(Table, InsertLengthTest, ::testing::ValuesIn(kInserts), testing::RowTag{});

// The filters every library adds pass through this program's own functions,
// and come back out whole: the data a library gave is freed once, when it
// takes its filter away (libpulse does, for one).
TEST(ScreenReaderRangesTest, WrapEveryFilterAndGiveItBack)
{
    EXPECT_TRUE(screenReaderRangesBounded());

    DBusServer* server = dbus_server_listen("unix:tmpdir=/tmp", nullptr);
    ASSERT_NE(server, nullptr);
    char* address = dbus_server_get_address(server);
    DBusConnection* connection = dbus_connection_open_private(address, nullptr);
    // The address is the caller's to free; done before the check below, it is freed even when the
    // connection failed.
    dbus_free(address);
    ASSERT_NE(connection, nullptr);

    // Static, so that the lambda that frees can count without a capture: only a captureless lambda
    // converts to the C function pointer libdbus takes. It is set back to 0 for a repeated run in
    // the same process.
    static int freed = 0;
    freed = 0;
    const DBusHandleMessageFunction filter = [](DBusConnection*, DBusMessage*, void*) {
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    };
    int data = 0;
    ASSERT_TRUE(dbus_connection_add_filter(connection, filter, &data, [](void*) { ++freed; }));
    EXPECT_EQ(freed, 0);
    // libdbus finds the filter by its function and its data together, so both must be the very
    // ones it was added with.
    dbus_connection_remove_filter(connection, filter, &data);
    EXPECT_EQ(freed, 1);

    // A private connection must be closed before its last reference is dropped, and a server
    // disconnected before its own.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    dbus_server_disconnect(server);
    dbus_server_unref(server);
}

} // namespace
} // namespace diapason
