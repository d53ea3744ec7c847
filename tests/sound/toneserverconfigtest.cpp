// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "toneserverconfig.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace diapason {
namespace {

using testing::ServerConfig;

// A value as configparser gives it, split at its line breaks, empty lines
// left out.
struct ReadCase
{
    // Shown by SCOPED_TRACE when a check fails, to tell which row of the table it was.
    const char* tag;
    const char* text;
    const char* section;
    const char* key;
    // What lines() must give, in this order; empty for a key that is there without a value.
    std::vector<std::string> lines;
};

TEST(ServerConfig, ReadsAValueAsConfigparserDoes)
{
    // In the row with comments and blank lines, both are skipped with the current entry kept, so
    // "b" still joins k, and "j = 1" at the start of a line ends it. In the CRLF row, "k =\r" has
    // a value of only '\r', which is trimmed to nothing and adds no line.
    const ReadCase cases[] = {
        {"one line", "[s]\nk = v\n", "s", "k", {"v"}},
        {"blanks around the key and the value", "[s]\nk \t=  a b  \n", "s", "k", {"a b"}},
        {"continued: a line each, the first after the key empty",
         "[s]\nk =\n    pulseaudio\n    -L\n    module-null-sink rate=48000\n",
         "s",
         "k",
         {"pulseaudio", "-L", "module-null-sink rate=48000"}},
        {"continued after a first line", "[s]\nk = a\n\tb\n", "s", "k", {"a", "b"}},
        {"an = in a continued line is the value's",
         "[s]\nk =\n  x.enabled = false\n",
         "s",
         "k",
         {"x.enabled = false"}},
        {"comments and blank lines do not end a value",
         "# head\n[s]\nk =\n  a\n  # aside\n\n  b\nj = 1\n",
         "s",
         "k",
         {"a", "b"}},
        {"the key after a continued value", "[s]\nk =\n  a\nj = 1\n", "s", "j", {"1"}},
        {"a key with a path and dots",
         "[w]\nmain.lua.d/51-x.lua =\n  y = 1\n",
         "w",
         "main.lua.d/51-x.lua",
         {"y = 1"}},
        {"the same key in two sections", "[a]\nk = 1\n[b]\nk = 2\n", "b", "k", {"2"}},
        {"an empty value", "[s]\nk =\n", "s", "k", {}},
        {"no line break at the end", "[s]\nk = v", "s", "k", {"v"}},
        {"CRLF line breaks", "[s]\r\nk =\r\n  a\r\n", "s", "k", {"a"}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.tag);
        // The parsed config is a temporary; lines() returns its vector by value, so nothing
        // compared here points into it.
        EXPECT_EQ(ServerConfig::parse(c.text, "fixture").lines(c.section, c.key), c.lines);
    }
}

TEST(ServerConfig, KeysComeInTheFilesOrder)
{
    // z.lua stands before b.lua, so sorted keys would fail, and c in [v] must not show up among
    // the keys of [w].
    const ServerConfig config =
        ServerConfig::parse("[w]\nz.lua =\n  a\nb.lua = 1\n[v]\nc = 2\n", "fixture");
    EXPECT_EQ(config.keys("w"), (std::vector<std::string>{"z.lua", "b.lua"}));
    EXPECT_EQ(config.keys("none"), std::vector<std::string>{});
}

// What configparser refuses, or would read otherwise, with the line it says.
struct RefusedCase
{
    const char* tag;
    const char* text;
    const char* where;
};

TEST(ServerConfig, RefusesWhatItCannotReadAndSaysWhere)
{
    const RefusedCase cases[] = {
        {"a key before any section", "# c\nk = v\n", "fixture:2: "},
        {"neither section nor key", "[s]\nk = 1\njust words\n", "fixture:3: "},
        {"a value without a key", "[s]\n= v\n", "fixture:2: "},
        {"the same key twice", "[s]\nk = 1\nj = 2\nk = 3\n", "fixture:4: "},
        {"the same section twice", "[s]\nk = 1\n[t]\n[s]\n", "fixture:4: "},
        {"an indented line right after a header", "[s]\n  k = v\n", "fixture:2: "},
        {"an unclosed header", "[s\nk = v\n", "fixture:1: "},
        {"an empty header", "[]\nk = v\n", "fixture:1: "},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.tag);
        try {
            ServerConfig::parse(c.text, "fixture");
            // Reached only when parse accepts the text. It records the failure without throwing,
            // so the remaining rows still run.
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the start, so 0 means that the
            // message begins with c.where; anything else gives npos.
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

// The text itself parses; the errors come from the lookups. They cover a missing key in a section
// that exists, a missing section, and a key whose two lines value() cannot give as one.
TEST(ServerConfig, AMissingKeyOrAValueOfSeveralLinesIsAnError)
{
    const ServerConfig config = ServerConfig::parse("[s]\nk =\n  a\n  b\n", "fixture");
    EXPECT_THROW(config.lines("s", "j"), std::runtime_error);
    EXPECT_THROW(config.lines("t", "k"), std::runtime_error);
    EXPECT_THROW(config.value("s", "k"), std::runtime_error);
}

struct ExpandCase
{
    const char* tag;
    // Pasted after "k = " in the text to parse, so it has to fit on one line.
    const char* value;
    std::vector<std::string> expanded;
};

// Each row is parsed together with the same [sink] section, then expanded with `socket` as the one
// name given by the caller. Rows that do not use that name show that a spare one does no harm.
TEST(ServerConfig, PutsTheSinksKeysAndTheHarnesssNamesForTheirPlaceholders)
{
    const char* const sink = "[sink]\nname = n\nrate = 48000\n";
    // "${sink}@${rate}" takes n from the key `name`, copies the "@" between the placeholders, then
    // takes 48000 from the key `rate`. "a$b $rate" has no "${" and is returned whole.
    const ExpandCase cases[] = {
        {"the sink by its name", "-d ${sink}.monitor", {"-d n.monitor"}},
        {"a key of [sink]", "--rate=${rate}", {"--rate=48000"}},
        {"two in one line", "${sink}@${rate}", {"n@48000"}},
        {"a name the harness gives", "socket=${socket}", {"socket=/run/native"}},
        {"a $ without braces stays", "a$b $rate", {"a$b $rate"}},
        {"nothing to put", "plain", {"plain"}},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.tag);
        const ServerConfig config =
            ServerConfig::parse(std::string(sink) + "[c]\nk = " + c.value + "\n", "fixture");
        EXPECT_EQ(config.expanded("c", "k", {{"socket", "/run/native"}}), c.expanded);
    }
}

TEST(ServerConfig, APlaceholderWithNothingToPutIsAnError)
{
    // Each value fails in its own way: latency is neither a given name nor a key of [sink],
    // "${rate" has no closing brace and throws before any lookup, and "${}" asks for an empty
    // name, which no key can have because parse refuses empty keys.
    for (const char* value : {"${latency}", "${rate", "${}"}) {
        SCOPED_TRACE(value);
        const ServerConfig config = ServerConfig::parse(
            std::string("[sink]\nname = n\n[c]\nk = ") + value + "\n", "fixture");
        // No names are passed, so only [sink] could supply a value, and it holds nothing but
        // `name`.
        EXPECT_THROW(config.expanded("c", "k"), std::runtime_error);
    }
}

// The quick tests need no sound server, but they read the shared file: an
// edit that this reader refuses shows here first.
TEST(ServerConfig, TheSharedFileReads) { EXPECT_NO_THROW(ServerConfig::shared()); }

} // namespace
} // namespace diapason
