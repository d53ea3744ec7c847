// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The toolkit's own exit (a lost X connection) with the loop sounding: the
// loop ends, after the piece under way, and the output is let finish, from
// the window's thread only.
// Each case ends a process of its own, whose exit status says what the
// output was asked.

#include "toolkitexit.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace diapason {
namespace {

// What the output was asked, in order: 'p' for a piece's end, 'e' for
// endLoop, 'g' for its end.
std::string g_asked;

class RecordingEnd final : public ToneOutput
{
public:
    ~RecordingEnd() override { g_asked += 'g'; }
    void play(std::int32_t /*frequencyHz*/, std::int32_t /*durationMs*/) override {}
    void playLoopPiece(std::int32_t /*frequencyHz*/, std::int32_t durationMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
        g_asked += 'p';
    }
    void endLoop() override { g_asked += 'e'; }
};

constexpr int kEndedThenGone = 10;
constexpr int kNothingAsked = 20;
constexpr int kPieceThenEnded = 40;
constexpr int kPieceOnly = 50;
constexpr int kOther = 30;

// Registered before the output's handler, so run after it: the verdict.
void verdict()
{
    std::_Exit(g_asked == "eg"    ? kEndedThenGone
               : g_asked == "peg" ? kPieceThenEnded
               : g_asked == "p"   ? kPieceOnly
               : g_asked.empty()  ? kNothingAsked
                                  : kOther);
}

enum class Exit { AfterAPiece, BeforeAnyTone, DuringAPiece, FromAnotherThread };

struct ExitRow
{
    const char* tag;
    Exit exit;
    int status;
};

const std::vector<ExitRow> kExitRows = {
    {"after a piece: the loop ends, then the output finishes", Exit::AfterAPiece, kPieceThenEnded},
    // The loop's end finds nothing to end.
    {"before any tone: the same", Exit::BeforeAnyTone, kEndedThenGone},
    // The output's calls are made on a thread of their own: the exit waits
    // for the piece under way, as a close does.
    {"during the first piece, made on the output's thread: after it", Exit::DuringAPiece,
     kPieceThenEnded},
    // The window's thread may be inside a tone meanwhile.
    {"from another thread: nothing more is asked", Exit::FromAnotherThread, kPieceOnly},
};

TEST(ToolkitExitToneDeathTest, theToolkitsExitEndsTheLoopFromTheWindowsThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ExitRow& row : kExitRows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EXIT(
            {
                std::atexit(verdict);
                ToolkitExitTone tone(std::make_unique<RecordingEnd>());
                if (row.exit == Exit::DuringAPiece) {
                    std::thread([&tone] { tone.playLoopPiece(440, 300); }).detach();
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                } else if (row.exit != Exit::BeforeAnyTone) {
                    tone.playLoopPiece(440, 0);
                }
                if (row.exit == Exit::FromAnotherThread) {
                    std::thread([] { std::exit(1); }).join();
                }
                std::exit(1);
            },
            testing::ExitedWithCode(row.status), "");
    }
}

} // namespace
} // namespace diapason
