// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The console programs' answers as a file or a pipe gets them: in the
// bytes of the code page that `type` and PowerShell read them in, each line
// ended with CR LF.

#include "winconsole.h"

#include <gtest/gtest.h>
#include <string>

namespace diapason {
namespace {

struct Encoded
{
    const char* tag;
    unsigned int codePage;
    const char* utf8;
    std::string bytes;
};

// clang-format off
const Encoded kEncoded[] = {
    // The console code page of Western Europe, where é is 0x82.
    {"frequence_850", 850, "fréquence", "fr\x82quence"},
    {"message_850", 850, "Nombre erroné", "Nombre erron\x82"},
    {"note_850", 850, "ré 4", "r\x82 4"},
    {"guillemets_850", 850, "« 0 »", "\xae 0 \xaf"},
    // It has no dash: its default character, not a look-alike hyphen.
    {"dash_missing_850", 850, "442 Hz — Calcul", "442 Hz ? Calcul"},
    // Windows' Western code page, where é is 0xE9 and the dash is 0x97.
    {"frequence_1252", 1252, "fréquence", "fr\xe9quence"},
    {"message_1252", 1252, "Nombre erroné", "Nombre erron\xe9"},
    {"note_1252", 1252, "ré 4", "r\xe9 4"},
    {"guillemets_1252", 1252, "« 0 »", "\xab 0 \xbb"},
    {"dash_1252", 1252, "442 Hz — Calcul", "442 Hz \x97 Calcul"},
    // Greek: no é; an unaccented e would read as another word.
    {"accent_missing_1253", 1253, "ré 4", "r? 4"},
    // UTF-8, byte for byte.
    {"frequence_65001", 65001, "fréquence", "fr\xc3\xa9quence"},
    {"message_65001", 65001, "Nombre erroné", "Nombre erron\xc3\xa9"},
    {"note_65001", 65001, "ré 4", "r\xc3\xa9 4"},
    {"dash_65001", 65001, "442 Hz — Calcul", "442 Hz \xe2\x80\x94 Calcul"},
    // Plain ASCII and nothing at all, alike in every code page.
    {"ascii_850", 850, "A4\n", "A4\n"},
    {"empty_1252", 1252, "", ""},
};
// clang-format on

TEST(ConsoleCodePage, AnswersAreInTheBytesOfTheCodePage)
{
    for (const Encoded& row : kEncoded) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(inCodePage(row.utf8, row.codePage), row.bytes);
    }
}

struct Lines
{
    const char* tag;
    std::string text;
    std::string windows;
};

// clang-format off
const Lines kLines[] = {
    {"one_answer", "A4\n", "A4\r\n"},
    {"message", "diapason : Nombre erroné\n", "diapason : Nombre erroné\r\n"},
    {"help_lines", "Utilisation : diapason\n\n  --a4 <hz>\n",
     "Utilisation : diapason\r\n\r\n  --a4 <hz>\r\n"},
    {"line_feed_first", "\nA4", "\r\nA4"},
    {"no_line_end", "A4", "A4"},
    {"empty", "", ""},
    // Already Windows text: no second carriage return.
    {"crlf_kept", "A4\r\nB4\n", "A4\r\nB4\r\n"},
    {"carriage_return_alone_kept", "A4\rB4", "A4\rB4"},
    {"two_carriage_returns", "A4\r\r\n", "A4\r\r\n"},
};
// clang-format on

TEST(ConsoleLines, EndInCarriageReturnAndLineFeed)
{
    for (const Lines& row : kLines) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(windowsLines(row.text), row.windows);
    }
}

} // namespace
} // namespace diapason
