// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settingsini.h"

#include "fakes.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace diapason::testing {
namespace {

using namespace std::string_literals;

// Checks, on plain strings, how one key of an INI text is read and how it is set. Two tables hold
// the cases: each row becomes a test of its own, which passes the row's text to iniValue or
// withIniValue and compares the whole result. Reading and writing share one rule, that lines
// before any header count as part of [General]. An empty optional is the answer where there is no
// plain value to give or where a write is refused.
struct ReadRow
{
    const char* tag;
    // A std::string, as the row with a NUL byte needs its length kept: taken as a C string, that
    // text would end before its first character.
    std::string text;
    // The key missing (nullopt) and the key present with nothing after its sign ("") are different
    // answers, and the comparison tells them apart.
    std::optional<std::string> timbre;
};

class IniRead : public ::testing::TestWithParam<ReadRow>
{
};

TEST_P(IniRead, FindsThePlainValueInGeneral)
{
    const ReadRow& row = GetParam();
    EXPECT_EQ(iniValue(row.text, "timbre"), row.timbre);
}

// Where the key stands twice in [General], sine then rich, the later line gives the value. A list,
// quotes, a backslash escape or a byte beyond ASCII makes the answer nullopt rather than a part of
// the text or its raw form. The tags keep to letters, digits and underscores, as GoogleTest asks
// of parameter names.
INSTANTIATE_TEST_SUITE_P(
    Rows, IniRead,
    ::testing::Values(
        ReadRow{"as_written", "[General]\ntimbre=rich\n", "rich"},
        ReadRow{"no_final_newline", "[General]\ntimbre=rich", "rich"},
        ReadRow{"crlf", "[General]\r\ntimbre=rich\r\n", "rich"},
        ReadRow{"blanks_around", "[General]\n  timbre = rich  \n", "rich"},
        ReadRow{"before_any_section", "timbre=rich\n[Other]\ntimbre=sine\n", "rich"},
        ReadRow{"other_section_only", "[Other]\ntimbre=rich\n", std::nullopt},
        ReadRow{"general_after_other", "[Other]\ntimbre=sine\n[General]\ntimbre=rich\n", "rich"},
        ReadRow{"last_line_wins", "[General]\ntimbre=sine\ntimbre=rich\n", "rich"},
        ReadRow{"empty_value", "[General]\ntimbre=\n", ""},
        ReadRow{"commented_out", "[General]\n;timbre=rich\n#timbre=sine\n", std::nullopt},
        ReadRow{"other_key", "[General]\ntimbres=rich\nxtimbre=rich\n", std::nullopt},
        ReadRow{"a_list", "[General]\ntimbre=rich, sine\n", std::nullopt},
        ReadRow{"quoted", "[General]\ntimbre=\"rich\"\n", std::nullopt},
        ReadRow{"escaped", "[General]\ntimbre=ri\\x63h\n", std::nullopt},
        ReadRow{"variant", "[General]\ntimbre=@Variant(\\0\\0\\0\\x7f)\n", std::nullopt},
        ReadRow{"not_ascii", "[General]\ntimbre=riche\xc3\xa9\n", std::nullopt},
        ReadRow{"nul_and_garbage", "\0\xff garbage\n"s, std::nullopt},
        ReadRow{"empty_file", "", std::nullopt},
        ReadRow{"header_only", "[General]\n", std::nullopt}),
    RowTag());

struct WriteRow
{
    const char* tag;
    std::string before;
    const char* key;
    const char* value;
    // The whole text expected, so that a lost comment, blank line or neighbouring key fails the
    // row too; nullopt where the key or the value cannot be written plainly.
    std::optional<std::string> after;
};

class IniWrite : public ::testing::TestWithParam<WriteRow>
{
};

TEST_P(IniWrite, SetsTheKeyAndKeepsTheRest)
{
    const WriteRow& row = GetParam();
    EXPECT_EQ(withIniValue(row.before, row.key, row.value), row.after);
}

// An existing line is replaced where it stands, and a second one of the same key goes, since a
// reader that takes the last line would otherwise still find the old value. A new key follows the
// section's last key, before the blank line that ends it. Without a [General], one is put on top,
// so that bytes that are no INI at all stay whole below it. The value "rich\n[x]" is refused:
// written out, its line break would open a section.
INSTANTIATE_TEST_SUITE_P(
    Rows, IniWrite,
    ::testing::Values(WriteRow{"empty_file", "", "timbre", "rich", "[General]\ntimbre=rich\n"},
                      WriteRow{"replaced", "[General]\ntimbre=sine\n", "timbre", "rich",
                               "[General]\ntimbre=rich\n"},
                      WriteRow{"no_final_newline", "[General]\ntimbre=sine", "timbre", "rich",
                               "[General]\ntimbre=rich\n"},
                      WriteRow{"second_line_of_the_key_removed",
                               "[General]\ntimbre=sine\na=1\ntimbre=loud\n", "timbre", "rich",
                               "[General]\ntimbre=rich\na=1\n"},
                      // The keys a later run stores beside the timbre, and the user's own.
                      WriteRow{"added_after_the_last_key",
                               "[General]\nreference=415\n\n[Other]\nx=1\n", "timbre", "rich",
                               "[General]\nreference=415\ntimbre=rich\n\n[Other]\nx=1\n"},
                      WriteRow{"other_sections_and_comments_kept",
                               "; mine\n[Window]\nx=1\n[General]\n# note\ntimbre=sine\n", "timbre",
                               "rich", "; mine\n[Window]\nx=1\n[General]\n# note\ntimbre=rich\n"},
                      WriteRow{"no_general_section", "[Other]\ntimbre=sine\n", "timbre", "rich",
                               "[General]\ntimbre=rich\n\n[Other]\ntimbre=sine\n"},
                      WriteRow{"key_before_any_section", "timbre=sine\n[Other]\nx=1\n", "timbre",
                               "rich", "timbre=rich\n[Other]\nx=1\n"},
                      WriteRow{"after_a_header_alone", "[General]\n[Other]\nx=1\n", "timbre",
                               "rich", "[General]\ntimbre=rich\n[Other]\nx=1\n"},
                      WriteRow{"garbage_kept", "\0\xff garbage\n"s, "timbre", "rich",
                               "[General]\ntimbre=rich\n\n\0\xff garbage\n"s},
                      WriteRow{"a_number", "[General]\ntimbre=rich\n", "reference", "415.3",
                               "[General]\ntimbre=rich\nreference=415.3\n"},
                      WriteRow{"value_not_plain", "[General]\ntimbre=sine\n", "timbre", "rich\n[x]",
                               std::nullopt},
                      WriteRow{"key_not_plain", "", "tim=bre", "rich", std::nullopt},
                      WriteRow{"key_empty", "", "", "rich", std::nullopt}),
    RowTag());

} // namespace
} // namespace diapason::testing
