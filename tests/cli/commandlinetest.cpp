// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the built program's table (cli_test.py) cannot reach from a Linux
// terminal: decimal separators that no locale here offers, writers that
// fail, byte strings that are not UTF-8, as a Windows front end may hand
// them over, and the timbre the front ends are handed.

#include "commandline.h"

#include "fakes.h"
#include "utf8.h"

#include <gtest/gtest.h>

namespace diapason::testing {
namespace {

// The separator belongs to the row because parseReference is handed it as a string: no locale has
// to be installed or set for a case to run.
struct ReferenceRow
{
    const char* tag;
    const char* text;
    const char* separator;
    // Zero can mark a refusal because no row expects a reference of 0 Hz to be accepted.
    double hz; // 0: refused
};

class ReferenceWithSeparator : public ::testing::TestWithParam<ReferenceRow>
{
};

TEST_P(ReferenceWithSeparator, TakesThePointAndTheUsersSeparator)
{
    const auto& row = GetParam();
    const auto hz = parseReference(row.text, row.separator);
    // The exact comparison is sound, since row.hz is the literal from the table and not a computed
    // value.
    if (row.hz == 0.0) {
        // The value after << is read only when the expectation fails, which is just when hz holds
        // one.
        EXPECT_FALSE(hz.has_value()) << *hz;
    } else {
        // The ASSERT leaves the test here if there is no value, before *hz is read below.
        ASSERT_TRUE(hz.has_value());
        EXPECT_NEAR(*hz, row.hz, 1e-9);
    }
}

// The point is taken whatever the separator; the user's own is taken beside it, matched whole, so
// the first byte of the Arabic one alone is refused. One separator at most may stand in a number:
// "442,5.5" is refused although each of its marks is allowed by itself. The literals are cut after
// \xab and \xd9 because a hex escape takes in every hex digit that follows, and the 5 would become
// part of it. The last argument names the cases, and GoogleTest wants such names unique and made
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ReferenceWithSeparator,
                         ::testing::Values(
                             // The Arabic decimal separator, two bytes in UTF-8.
                             ReferenceRow{"arabic_separator",
                                          "442\xd9\xab"
                                          "5",
                                          "\xd9\xab", 442.5},
                             ReferenceRow{"arabic_point_too", "442.25", "\xd9\xab", 442.25},
                             ReferenceRow{"arabic_half_separator",
                                          "442\xd9"
                                          "5",
                                          "\xd9\xab", 0},
                             ReferenceRow{"arabic_separator_cut_at_end", "442\xd9", "\xd9\xab", 0},
                             ReferenceRow{"comma_not_the_users", "442,5", "\xd9\xab", 0},
                             // A locale whose separator is the point: nothing else is taken.
                             ReferenceRow{"point_locale", "442.5", ".", 442.5},
                             ReferenceRow{"point_locale_no_comma", "442,5", ".", 0},
                             // No separator known: the point alone.
                             ReferenceRow{"no_user_separator", "415.5", "", 415.5},
                             ReferenceRow{"no_user_separator_whole", "415", "", 415.0},
                             ReferenceRow{"two_separators", "442,5.5", ",", 0},
                             ReferenceRow{"separator_twice", "442,,5", ",", 0}),
                         RowTag{});

// A writer that keeps what it was given, or refuses it all.
struct Kept
{
    std::string out;
    std::string err;
    // It concerns the output writer alone; the error writer below always accepts, so that the
    // message about a failed write can be seen.
    bool outFails = false;

    // Both lambdas hold a pointer to this object, so it has to outlive the streams and stay where
    // it is while they are in use. The output writer comes first and the error writer second, and
    // each answers whether the text was taken.
    TerminalStreams streams()
    {
        return {[this](std::string_view text) {
                    if (outFails) {
                        // The refusal comes before the text is added, so out stays empty and a
                        // test can tell that nothing of the answer got through.
                        return false;
                    }
                    out += text;
                    return true;
                },
                [this](std::string_view text) {
                    err += text;
                    return true;
                }};
    }
};

// parseCommandLine is given the arguments as main receives them, the program's name first; the
// rows leave that name out. The user's separator is fixed to the comma here, which is why a row
// may write "--a4", "442,5". The vector is taken by value, so the insertion does not alter the
// row.
CommandLine parsed(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "diapason");
    return parseCommandLine(arguments, ",");
}

struct WriteRow
{
    const char* tag;
    std::vector<std::string> arguments;
    bool outFails;
    const char* out;
    const char* err;
    // In the table, 0 is an answer given, 1 a note or frequency refused, 2 an unknown option and 3
    // an answer that could not be written.
    int status;
};

class AnswerWritten : public ::testing::TestWithParam<WriteRow>
{
};

// Each row goes all the way from arguments to exit status, and the two texts are compared whole.
// Text sent to the wrong writer therefore fails twice, once where it is missing and once where it
// is too much.
TEST_P(AnswerWritten, GoesThroughTheWritersAndAFailedWriteIsSaid)
{
    const auto& row = GetParam();
    Kept kept;
    kept.outFails = row.outFails;
    RecordingTone tone;
    const MemoryTimbreStore stored;
    EXPECT_EQ(runInTerminal(parsed(row.arguments), tone, stored, kept.streams()), row.status);
    EXPECT_EQ(kept.out, row.out);
    EXPECT_EQ(kept.err, row.err);
}

// The row with --a4 shows the comma going through to the answer: A4 at 442.5 Hz is given in whole
// hertz as 443. In the row that is not UTF-8, the byte 0xFF comes back as EF BF BD, the
// replacement character, so the message itself stays valid UTF-8. The two unwritten rows differ in
// what they answer and still end alike, with status 3.
INSTANTIATE_TEST_SUITE_P(
    Table, AnswerWritten,
    ::testing::Values(
        WriteRow{"note", {"--note", "A4"}, false, "440\n", "", 0},
        WriteRow{
            "reference_with_users_comma", {"--a4", "442,5", "--note", "A4"}, false, "443\n", "", 0},
        WriteRow{"refusal_in_utf8",
                 {"--note", "é4"},
                 false,
                 "",
                 "diapason : note refusée : « é4 » (une lettre de A à G, b pour un bémol, un "
                 "chiffre d'octave : A4, Bb3)\n",
                 1},
        WriteRow{"bytes_not_utf8_shown_replaced",
                 {"--\xff"},
                 false,
                 "",
                 "diapason : option inconnue : « --\xef\xbf\xbd » ; voir « diapason --help »\n",
                 2},
        WriteRow{"note_unwritten",
                 {"--note", "A4"},
                 true,
                 "",
                 "diapason : erreur d'écriture sur la sortie standard\n",
                 3},
        WriteRow{"version_unwritten",
                 {"--version"},
                 true,
                 "",
                 "diapason : erreur d'écriture sur la sortie standard\n",
                 3},
        // A refusal goes to the error writer alone: the other's failure is
        // not met.
        WriteRow{"refusal_with_output_failing",
                 {"--freq", "44a"},
                 true,
                 "",
                 "diapason : Nombre erroné\n",
                 1}),
    RowTag{});

// The program sounds what it is given; none leaves the output's own.
TEST(TimbreOption, GivesTheTimbreOfTheRunOrNone)
{
    struct Row
    {
        const char* tag;
        std::vector<std::string> arguments;
        // std::nullopt expects the command line to report that no timbre was given, which is not
        // the same as Timbre::Pure.
        std::optional<Timbre> timbre;
    };
    // The value may follow as an argument of its own or after an equals sign, and the window's
    // words "pur" and "riche" are taken beside "sine" and "rich".
    const Row rows[] = {
        {"none given", {"--note", "A4", "--play"}, std::nullopt},
        {"sine", {"--note", "A4", "--play", "--timbre", "sine"}, Timbre::Pure},
        {"rich", {"--freq", "440", "--play", "--timbre", "rich"}, Timbre::Rich},
        {"for the window", {"--timbre=rich"}, Timbre::Rich},
        {"pur, the window's word", {"--note", "A4", "--play", "--timbre", "pur"}, Timbre::Pure},
        {"riche, the window's word", {"--timbre=riche"}, Timbre::Rich},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        const CommandLine command = parsed(row.arguments);
        EXPECT_NE(command.action, CommandLine::Action::Error) << command.error;
        EXPECT_EQ(command.timbre, row.timbre);
    }
    // "pure" is close to the accepted "pur" and to the enumerator's name, but it is not one of the
    // words.
    EXPECT_EQ(parsed({"--timbre", "pure"}).action, CommandLine::Action::Error);
    // Two timbres on one line: neither is guessed.
    EXPECT_EQ(parsed({"--timbre", "rich", "--timbre", "sine"}).action, CommandLine::Action::Error);
}

// --play sounds in the timbre given beside it, told to the output before the tone.
TEST(TimbreOption, PlaysTheAnswerInTheTimbreGiven)
{
    Kept kept;
    RecordingTone tone;
    // The check is made while the tone sounds because the list, read after the run, would show
    // which timbre was told but not that it came before the tone.
    tone.whilePlaying = [&tone] { EXPECT_EQ(tone.timbres, std::vector<Timbre>{Timbre::Rich}); };
    const MemoryTimbreStore stored;
    EXPECT_EQ(runInTerminal(parsed({"--freq", "440", "--play", "--timbre", "rich"}), tone, stored,
                            kept.streams()),
              0);
    EXPECT_EQ(kept.out, "A4\n");
    // One request shows that a tone was really asked for; a run without any would leave the check
    // above with nothing to prove.
    EXPECT_EQ(tone.requests.size(), 1u);
}

// Without --timbre, --play sounds in the timbre the window stored; --timbre
// wins over it, and nothing is written.
TEST(TimbreOption, PlaysTheAnswerInTheStoredTimbreUnlessOneIsGiven)
{
    struct Row
    {
        const char* tag;
        std::vector<std::string> arguments;
        // This is the text as the store holds it, not a Timbre, so a row can also store a word
        // that means nothing.
        std::optional<std::string> stored;
        Timbre told;
    };
    // Without the option, a stored "rich" is followed; nothing stored and an unknown word both end
    // in Timbre::Pure. The store is stricter than the option: "riche" is accepted after --timbre
    // but counts as nonsense here.
    const Row rows[] = {
        {"stored rich", {"--freq", "440", "--play"}, "rich", Timbre::Rich},
        {"stored rich, a note", {"--note", "A4", "--play"}, "rich", Timbre::Rich},
        {"stored sine", {"--freq", "440", "--play"}, "sine", Timbre::Pure},
        {"nothing stored", {"--freq", "440", "--play"}, std::nullopt, Timbre::Pure},
        {"stored nonsense", {"--freq", "440", "--play"}, "riche", Timbre::Pure},
        {"--timbre sine over stored rich",
         {"--freq", "440", "--play", "--timbre", "sine"},
         "rich",
         Timbre::Pure},
        {"--timbre rich over stored sine",
         {"--freq", "440", "--play", "--timbre", "rich"},
         "sine",
         Timbre::Rich},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        Kept kept;
        RecordingTone tone;
        MemoryTimbreStore stored;
        stored.value = row.stored;
        EXPECT_EQ(runInTerminal(parsed(row.arguments), tone, stored, kept.streams()), 0);
        // The whole list is compared, so the output has to be told exactly one timbre in each row,
        // even when nothing is stored.
        EXPECT_EQ(tone.timbres, std::vector<Timbre>{row.told});
        EXPECT_EQ(tone.requests.size(), 1u);
        // A timbre given for one run must not replace the one chosen in the window, so the store
        // may be read but not written.
        EXPECT_TRUE(stored.writes.empty());
    }
}

// Status 4 is apart from the 0 to 3 of the table above, so a script can tell a window that cannot
// open from a refused or unwritten answer.
TEST(AnswerWritten, NoDisplaySaysSoOnOneLine)
{
    Kept kept;
    EXPECT_EQ(reportNoDisplay(kept.streams()), 4);
    EXPECT_EQ(kept.out, "");
    EXPECT_EQ(kept.err, "diapason : aucun affichage (ni X11 ni Wayland) pour ouvrir la fenêtre ; "
                        "--note et --freq répondent sans fenêtre\n");
}

// Windows says why its window did not open in its own words: it has no
// X11 nor Wayland to lack.
TEST(AnswerWritten, NoWindowOnWindowsSaysWhyInItsWords)
{
    struct Row
    {
        const char* tag;
        // A pointer to the reporting function lets both reports share one loop; each takes the
        // streams and returns the exit status.
        int (*report)(const TerminalStreams&);
        const char* line;
    };
    const Row rows[] = {
        {"the window not created", reportNoWindow,
         "diapason : la fenêtre n'a pas pu être créée ; --note et --freq répondent sans "
         "fenêtre\n"},
        {"diapason.exe not started", reportWindowProgramNotStarted,
         "diapason : diapason.exe, la fenêtre, n'a pas pu démarrer ; --note et --freq "
         "répondent sans fenêtre\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tag);
        Kept kept;
        // Both causes give the same status as a missing display: only the line on the error writer
        // tells them apart.
        EXPECT_EQ(row.report(kept.streams()), 4);
        EXPECT_EQ(kept.out, "");
        EXPECT_EQ(kept.err, row.line);
    }
}

struct Utf8Row
{
    const char* tag;
    std::string bytes;
    Text text;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Row>
{
};

// Whole strings are compared, so the number of replacement characters counts as much as their
// places.
TEST_P(Utf8Decoding, ReplacesEachBadPartOnce)
{
    EXPECT_EQ(fromUtf8(GetParam().bytes), GetParam().text);
}

// A sequence that starts well and is cut short gives one replacement for all its bytes: E2 82
// before "A" becomes a single U+FFFD, and the "A" is kept. Where the second byte can never follow
// the first, the first is replaced alone and the rest are judged anew: after E0 a continuation
// starts at A0, so E0 80 AF gives three. The same rule gives three for a surrogate and four for F4
// 90 80 80, just past the F4 8F BF BF of U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    ::testing::Values(Utf8Row{"ascii", "A4", U"A4"}, Utf8Row{"two_bytes", "\xc3\xa9", U"\u00e9"},
                      Utf8Row{"three_bytes", "\xc2\xab\xe2\x80\xaf", U"\u00ab\u202f"},
                      Utf8Row{"four_bytes", "\xf0\x9f\x8e\xb5", U"\U0001F3B5"},
                      Utf8Row{"stray_byte",
                              "A\xff"
                              "4",
                              U"A\uFFFD4"},
                      Utf8Row{"cut_then_ascii",
                              "\xe2\x82"
                              "A",
                              U"\uFFFDA"},
                      Utf8Row{"cut_at_end", "A\xf0\x9f\x8e", U"A\uFFFD"},
                      Utf8Row{"overlong_slash", "\xc0\xaf", U"\uFFFD\uFFFD"},
                      Utf8Row{"overlong_three", "\xe0\x80\xaf", U"\uFFFD\uFFFD\uFFFD"},
                      Utf8Row{"surrogate", "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},
                      Utf8Row{"past_unicode", "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Utf8Row{"highest", "\xf4\x8f\xbf\xbf", U"\U0010FFFF"}),
    RowTag{});

TEST(Utf8Encoding, WritesScalarValuesAndReplacesTheRest)
{
    EXPECT_EQ(toUtf8(U"la = 442,5 Hz \u2014 \U0001F3B5"),
              "la = 442,5 Hz \xe2\x80\x94 \xf0\x9f\x8e\xb5");
    EXPECT_EQ(toUtf8(Text{U'A', static_cast<char32_t>(0xD800), static_cast<char32_t>(0x110000)}),
              "A\xef\xbf\xbd\xef\xbf\xbd");
}

} // namespace
} // namespace diapason::testing
