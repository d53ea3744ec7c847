// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The signals that ask the program to end, on the real event loop: heard
// once the window's thread is free, never inside the handler; left alone
// where whoever started the program had them ignored; and the program's
// end, killed by the signal it was sent.

#include "signalexit.h"

#include <QCoreApplication>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace diapason {
namespace {

struct SignalRow
{
    const char* tag;
    int signal;
};

const std::vector<SignalRow> kSignalRows = {
    {"SIGTERM, a session's end", SIGTERM},
    {"SIGHUP, a logout", SIGHUP},
    {"SIGINT, Ctrl+C", SIGINT},
};

// The loop tick's wait for the window: long enough for a pipe's byte to be
// seen, a sanity deadline only.
constexpr int kDeadlineMs = 2000;

bool handledByDefault(int signal)
{
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

TEST(SignalExitTest, aSignalEndsTheWindowOnceItsThreadIsFree)
{
    for (const SignalRow& row : kSignalRows) {
        SCOPED_TRACE(row.tag);
        int ends = 0;
        {
            SignalExit exit([&ends] { ++ends; });
            // As during a tone: the thread is busy when the signal comes.
            ASSERT_EQ(::raise(row.signal), 0);
            EXPECT_EQ(ends, 0) << "acted inside the signal's handler";
            EXPECT_TRUE(QTest::qWaitFor([&ends] { return ends > 0; }, kDeadlineMs));
            EXPECT_EQ(exit.caught(), row.signal);
            // A second one while the window closes: the first is the end's.
            ASSERT_EQ(::raise(SIGTERM), 0);
            EXPECT_TRUE(QTest::qWaitFor([&ends] { return ends > 1; }, kDeadlineMs));
            EXPECT_EQ(exit.caught(), row.signal);
        }
        EXPECT_TRUE(handledByDefault(row.signal)) << "the default action is not back";
    }
}

TEST(SignalExitTest, aSignalIgnoredAtTheStartStaysIgnored)
{
    // nohup's SIGHUP; a shell's background job's SIGINT.
    for (const SignalRow& row : kSignalRows) {
        SCOPED_TRACE(row.tag);
        ::signal(row.signal, SIG_IGN);
        int ends = 0;
        {
            SignalExit exit([&ends] { ++ends; });
            ASSERT_EQ(::raise(row.signal), 0);
            QCoreApplication::processEvents();
            EXPECT_EQ(ends, 0);
            EXPECT_EQ(exit.caught(), 0);
        }
        struct sigaction current = {};
        ASSERT_EQ(::sigaction(row.signal, nullptr, &current), 0);
        EXPECT_EQ(current.sa_handler, SIG_IGN);
        ::signal(row.signal, SIG_DFL);
    }
}

TEST(SignalExitTest, aSignalWhileTheFadeOutPlaysIsTheEndToo)
{
    // The event loop is over: no notifier runs, the window is gone already.
    for (const SignalRow& row : kSignalRows) {
        SCOPED_TRACE(row.tag);
        int ends = 0;
        SignalExit exit([&ends] { ++ends; });
        ASSERT_EQ(::raise(row.signal), 0);
        EXPECT_EQ(exit.caught(), row.signal);
        EXPECT_EQ(ends, 0);
    }
}

TEST(SignalExitTest, withoutASignalTheStatusIsTheWindowsOwn)
{
    EXPECT_EQ(exitStatus(0, 0), 0);
    EXPECT_EQ(exitStatus(0, 3), 3);
}

TEST(SignalExitDeathTest, afterASignalTheProgramDiesOfIt)
{
    // The toolkit runs threads of its own: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const SignalRow& row : kSignalRows) {
        SCOPED_TRACE(row.tag);
        EXPECT_EXIT(
            {
                // Caught by the window before the end, as in the program.
                SignalExit exit([] {});
                ::raise(row.signal);
                if (!QTest::qWaitFor([&exit] { return exit.caught() != 0; }, kDeadlineMs)) {
                    std::_Exit(2);
                }
                // What the program does last.
                std::_Exit(exitStatus(exit.caught(), 0) == 0 ? 0 : 1);
            },
            testing::KilledBySignal(row.signal), "");
    }
}

} // namespace
} // namespace diapason
