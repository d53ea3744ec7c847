// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A signal's end while the window's thread never comes back to its event
// loop: the program still dies of that signal, the sound having had its
// turn; and where the window ends the program by itself, it is the window's
// end, the sound's last resort left alone.

#include "signaldeadline.h"

#include "signalexit.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace diapason {
namespace {

using namespace std::chrono_literals;

// How long the window's thread is held: far past any deadline, so that a
// program that waits for its thread ends with the figure below instead.
constexpr auto kHeldFor = 10s;
constexpr int kCameBack = 3;

// What the sound's turn says, in the child's standard error.
constexpr const char* kSoundsTurn = "the sound's turn";

enum class Hold {
    Spinning, // a question that keeps the thread busy, no system call
    Blocked,  // a call that blocks, restarted after each handler (SA_RESTART)
};

struct HeldRow
{
    const char* tag;
    int signal;
    Hold hold;
};

const std::vector<HeldRow> kHeldRows = {
    {"SIGTERM, the thread spinning", SIGTERM, Hold::Spinning},
    {"SIGTERM, the thread blocked in a read", SIGTERM, Hold::Blocked},
    {"SIGHUP, the thread blocked in a read", SIGHUP, Hold::Blocked},
    {"SIGINT, the thread spinning", SIGINT, Hold::Spinning},
};

void holdTheThread(Hold hold)
{
    const auto until = std::chrono::steady_clock::now() + kHeldFor;
    if (hold == Hold::Spinning) {
        std::atomic<long> spins = 0;
        while (std::chrono::steady_clock::now() < until) {
            spins.fetch_add(1, std::memory_order_relaxed);
        }
        return;
    }
    // As the open of a file that is a FIFO: nothing comes until the other
    // end is written, which a thread does once the hold is over.
    int ends[2];
    if (::pipe(ends) != 0) {
        std::_Exit(5);
    }
    std::thread writer([&ends, until] {
        std::this_thread::sleep_until(until);
        [[maybe_unused]] const ssize_t written = ::write(ends[1], "x", 1);
    });
    char byte = 0;
    [[maybe_unused]] const ssize_t read = ::read(ends[0], &byte, 1);
    writer.join();
}

void saySoundsTurn(std::chrono::steady_clock::time_point /*giveUpAt*/)
{
    std::fputs(kSoundsTurn, stderr);
    std::fflush(stderr);
}

TEST(SignalDeadlineDeathTest, aSignalEndsTheProgramWhileTheWindowsThreadIsHeld)
{
    // The toolkit runs threads of its own: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const HeldRow& row : kHeldRows) {
        SCOPED_TRACE(row.tag);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EXIT(
            {
                const SignalDeadline deadline(saySoundsTurn);
                // The window's close would run on the event loop, which the
                // thread never reaches again.
                SignalExit exit([] { std::_Exit(4); });
                ::raise(row.signal);
                holdTheThread(row.hold);
                std::_Exit(kCameBack);
            },
            testing::KilledBySignal(row.signal), kSoundsTurn);
        std::printf("figure: %s: the child ended %lld ms after its start\n", row.tag,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - start)
                                               .count()));
    }
}

TEST(SignalDeadlineDeathTest, aSecondSignalLeavesTheDeadlineTheFirstOnes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const SignalDeadline deadline(saySoundsTurn);
            SignalExit exit([] { std::_Exit(4); });
            ::raise(SIGHUP);
            ::raise(SIGTERM);
            holdTheThread(Hold::Spinning);
            std::_Exit(kCameBack);
        },
        testing::KilledBySignal(SIGHUP), kSoundsTurn);
}

TEST(SignalDeadlineDeathTest, aWindowThatEndsTheProgramItselfLeavesTheSoundAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const SignalDeadline deadline(saySoundsTurn);
            SignalExit exit([] {});
            ::raise(SIGTERM);
            // The window's thread free: its end is the program's.
            if (!QTest::qWaitFor([&exit] { return exit.caught() != 0; }, 2000)) {
                std::_Exit(2);
            }
            std::_Exit(exitStatus(exit.caught(), 0));
        },
        testing::KilledBySignal(SIGTERM), testing::Not(testing::HasSubstr(kSoundsTurn)));
}

TEST(SignalDeadlineDeathTest, withoutASignalTheProgramEndsAsItWould)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            {
                const SignalDeadline deadline(saySoundsTurn);
                SignalExit exit([] {});
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), testing::Not(testing::HasSubstr(kSoundsTurn)));
}

} // namespace
} // namespace diapason
