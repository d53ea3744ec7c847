// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's tone output over a blocking device that the test holds and
// releases: where and in which order the device's calls are made, and when
// each report reaches the window's queue, which the test drains itself.

#include "tonereports.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace diapason {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Far beyond what any step here takes, even on a loaded machine: a bound
// only so that a fault fails the test rather than hanging it.
constexpr auto kSanityDeadline = std::chrono::seconds(20);
// A duration whose bound never passes while a test runs: its report can only
// come from its call's return.
constexpr std::int32_t kLong = 600000;

enum class Kind { Tone, Piece, EndLoop, Timbre };

struct DeviceCall
{
    Kind kind;
    std::int32_t hz = 0;
    std::int32_t ms = 0;
    bool operator==(const DeviceCall& other) const
    {
        return kind == other.kind && hz == other.hz && ms == other.ms;
    }
};

std::string describe(const DeviceCall& call)
{
    switch (call.kind) {
    case Kind::Tone:
        return "tone " + std::to_string(call.hz) + " Hz " + std::to_string(call.ms) + " ms";
    case Kind::Piece:
        return "piece " + std::to_string(call.hz) + " Hz " + std::to_string(call.ms) + " ms";
    case Kind::EndLoop:
        return "end of the loop";
    case Kind::Timbre:
        return "timbre " + std::to_string(call.hz);
    }
    return "?";
}

void PrintTo(const DeviceCall& call, std::ostream* out) { *out << describe(call); }

// A ToneOutput that blocks as a real one does, for as long as the test
// holds it: each call is recorded with its thread as it starts, and counted
// as it returns.
class HeldDevice final : public ToneOutput
{
public:
    // The call of this number (from 0, in the order made) waits for
    // release(); a call of the number in `failing` throws.
    std::optional<std::size_t> holding;
    std::optional<std::size_t> failing;

    void play(std::int32_t frequencyHz, std::int32_t durationMs) override
    {
        make({Kind::Tone, frequencyHz, durationMs});
    }
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) override
    {
        make({Kind::Piece, frequencyHz, durationMs});
    }
    void endLoop() override { make({Kind::EndLoop}); }
    void setTimbre(Timbre timbre) override { make({Kind::Timbre, static_cast<int>(timbre)}); }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

    // Waits until `count` calls have started.
    bool started(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kSanityDeadline, [&] { return m_calls.size() >= count; });
    }

    std::vector<DeviceCall> calls() const
    {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<std::thread::id> threads() const
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }
    std::size_t returned() const
    {
        const std::lock_guard lock(m_mutex);
        return m_returned;
    }

private:
    void make(const DeviceCall& call)
    {
        std::unique_lock lock(m_mutex);
        const std::size_t number = m_calls.size();
        m_calls.push_back(call);
        m_threads.push_back(std::this_thread::get_id());
        m_changed.notify_all();
        if (holding == number) {
            // Given up at the deadline, so that a call made on the test's
            // own thread fails the test instead of hanging it.
            m_changed.wait_for(lock, kSanityDeadline, [this] { return m_released; });
        }
        ++m_returned;
        if (failing == number) {
            throw std::runtime_error("the device is gone");
        }
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<DeviceCall> m_calls;
    std::vector<std::thread::id> m_threads;
    std::size_t m_returned = 0;
    bool m_released = false;
};

// The window's event loop: what the output posts waits here until the test
// runs it, with when it was posted and how many device calls had returned.
class WindowQueue
{
public:
    struct Posted
    {
        std::function<void()> call;
        Clock::time_point when;
        std::size_t returnedBefore;
    };

    explicit WindowQueue(const HeldDevice& device) : m_device(device) {}

    PostToWindow poster()
    {
        return [this](std::function<void()> call) {
            {
                const std::lock_guard lock(m_mutex);
                m_posted.push_back({std::move(call), Clock::now(), m_device.returned()});
            }
            m_changed.notify_all();
        };
    }

    // Waits until `count` calls have been posted in all.
    bool posted(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kSanityDeadline, [&] { return m_posted.size() >= count; });
    }

    std::size_t size() const
    {
        const std::lock_guard lock(m_mutex);
        return m_posted.size();
    }
    Posted at(std::size_t index) const
    {
        const std::lock_guard lock(m_mutex);
        return m_posted.at(index);
    }

    // Runs, on the test's thread as the window's loop would, every call
    // posted and not yet run.
    void run()
    {
        for (;;) {
            std::function<void()> call;
            {
                const std::lock_guard lock(m_mutex);
                if (m_run == m_posted.size()) {
                    return;
                }
                call = m_posted[m_run++].call;
            }
            call();
        }
    }

private:
    const HeldDevice& m_device;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Posted> m_posted;
    std::size_t m_run = 0;
};

class ToneReportsTest : public ::testing::Test
{
protected:
    ToneReportsTest()
    {
        m_output->reportTo([this] { ++m_reported; });
    }
    // The device let go first, so that a failed test never waits in the
    // output's end.
    ~ToneReportsTest() override
    {
        m_device.release();
        m_output.reset();
    }

    // Ends the output: every call asked for has then been made and every
    // report posted.
    void end()
    {
        m_device.release();
        m_output.reset();
    }

    HeldDevice m_device;
    WindowQueue m_window{m_device};
    std::unique_ptr<ToneReports> m_output =
        std::make_unique<ToneReports>(m_device, m_window.poster());
    int m_reported = 0;
};

// What the window asks for, one call a row.
struct Ask
{
    Kind kind;
    std::int32_t hz = 0;
    std::int32_t ms = 0;
};

void askOf(ToneReports& output, const Ask& ask)
{
    switch (ask.kind) {
    case Kind::Tone:
        output.play(ask.hz, ask.ms);
        break;
    case Kind::Piece:
        output.playLoopPiece(ask.hz, ask.ms);
        break;
    case Kind::EndLoop:
        output.endLoop();
        break;
    case Kind::Timbre:
        output.setTimbre(static_cast<Timbre>(ask.hz));
        break;
    }
}

struct OrderRow
{
    const char* tag;
    std::vector<Ask> asked;
    std::optional<std::size_t> failing;
    std::vector<DeviceCall> made;
    // For each report in turn, how many of the device's calls had returned
    // when it was posted.
    std::vector<std::size_t> reportsAfter;
};

void PrintTo(const OrderRow& row, std::ostream* out) { *out << row.tag; }

class ToneReportsOrder : public ToneReportsTest, public ::testing::WithParamInterface<OrderRow>
{
};

TEST_P(ToneReportsOrder, MakesTheCallsInOrderAndReportsEachToneAsItReturns)
{
    const OrderRow& row = GetParam();
    m_device.failing = row.failing;
    for (const Ask& ask : row.asked) {
        askOf(*m_output, ask);
    }
    ASSERT_TRUE(m_window.posted(row.reportsAfter.size())) << "a report never came";
    m_window.run();
    EXPECT_EQ(m_reported, static_cast<int>(row.reportsAfter.size()));

    end();
    EXPECT_EQ(m_device.calls(), row.made);
    ASSERT_EQ(m_window.size(), row.reportsAfter.size()) << "a call was reported that is not a tone";
    for (std::size_t i = 0; i < row.reportsAfter.size(); ++i) {
        EXPECT_EQ(m_window.at(i).returnedBefore, row.reportsAfter[i]) << "report " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToneReportsOrder,
    ::testing::Values(
        OrderRow{"a_tone", {{Kind::Tone, 440, kLong}}, {}, {{Kind::Tone, 440, kLong}}, {1}},
        OrderRow{"tones_one_after_another",
                 {{Kind::Tone, 440, kLong}, {Kind::Tone, 262, kLong}, {Kind::Tone, 165, kLong}},
                 {},
                 {{Kind::Tone, 440, kLong}, {Kind::Tone, 262, kLong}, {Kind::Tone, 165, kLong}},
                 {1, 2, 3}},
        OrderRow{"a_loop_its_end_unreported",
                 {{Kind::Piece, 330, kLong}, {Kind::Piece, 330, kLong}, {Kind::EndLoop}},
                 {},
                 {{Kind::Piece, 330, kLong}, {Kind::Piece, 330, kLong}, {Kind::EndLoop}},
                 {1, 2}},
        OrderRow{"a_timbre_between_tones_unreported",
                 {{Kind::Tone, 440, kLong},
                  {Kind::Timbre, static_cast<int>(Timbre::Rich)},
                  {Kind::EndLoop},
                  {Kind::Tone, 440, kLong}},
                 {},
                 {{Kind::Tone, 440, kLong},
                  {Kind::Timbre, static_cast<int>(Timbre::Rich)},
                  {Kind::EndLoop},
                  {Kind::Tone, 440, kLong}},
                 {1, 4}},
        OrderRow{"a_tone_that_fails_is_reported_and_the_next_made",
                 {{Kind::Tone, 440, kLong}, {Kind::Tone, 262, kLong}},
                 0,
                 {{Kind::Tone, 440, kLong}, {Kind::Tone, 262, kLong}},
                 {1, 2}}),
    [](const ::testing::TestParamInfo<OrderRow>& row) { return std::string(row.param.tag); });

TEST_F(ToneReportsTest, CallsTheDeviceOnAThreadOfItsOwnAndReturnsAtOnce)
{
    m_device.holding = 0;
    m_output->play(440, kLong);
    m_output->playLoopPiece(330, kLong);
    ASSERT_TRUE(m_device.started(1));
    EXPECT_EQ(m_device.returned(), 0u) << "play() waited for the device's call";
    EXPECT_EQ(m_window.size(), 0u) << "a tone was reported before its call returned";

    m_device.release();
    ASSERT_TRUE(m_window.posted(2));
    const std::vector<std::thread::id> threads = m_device.threads();
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(threads[1], threads[0]);
}

// The device holds the first of two tones past its bound (its duration and
// kToneOverrunAtMost): its report goes at that bound, the second's at its own
// bound counted from the first's, and a tone already reported is not made.
struct OverrunRow
{
    const char* tag;
    std::int32_t secondMs;
    // The least time from the first play() to each report posted while the
    // device holds the first tone.
    std::vector<milliseconds> reportedNoSoonerThan;
    std::vector<DeviceCall> made;
};

void PrintTo(const OverrunRow& row, std::ostream* out) { *out << row.tag; }

class ToneReportsOverrun : public ToneReportsTest, public ::testing::WithParamInterface<OverrunRow>
{
};

TEST_P(ToneReportsOverrun, ReportsAtTheBoundAndSkipsATonePastItsOwn)
{
    const OverrunRow& row = GetParam();
    m_device.holding = 0;
    const Clock::time_point asked = Clock::now();
    m_output->play(440, 100);
    m_output->play(262, row.secondMs);

    const std::size_t overrun = row.reportedNoSoonerThan.size();
    ASSERT_TRUE(m_window.posted(overrun)) << "no report at the bound";
    m_window.run();
    EXPECT_EQ(m_reported, static_cast<int>(overrun));
    EXPECT_EQ(m_device.returned(), 0u);
    EXPECT_EQ(m_window.size(), overrun) << "a tone reported before its bound";
    for (std::size_t i = 0; i < overrun; ++i) {
        EXPECT_GE(m_window.at(i).when - asked, row.reportedNoSoonerThan[i]) << "report " << i;
    }

    // The device comes back; a tone asked for afterwards sounds and is
    // reported in its turn.
    m_device.release();
    m_output->play(165, kLong);
    ASSERT_TRUE(m_window.posted(3));
    m_window.run();
    EXPECT_EQ(m_reported, 3);
    end();
    EXPECT_EQ(m_device.calls(), row.made);
    EXPECT_EQ(m_window.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToneReportsOverrun,
    ::testing::Values(
        OverrunRow{"the_next_tone_past_its_bound_is_skipped",
                   100,
                   {milliseconds(350), milliseconds(700)},
                   {{Kind::Tone, 440, 100}, {Kind::Tone, 165, kLong}}},
        OverrunRow{"the_next_tone_within_its_bound_is_made",
                   kLong,
                   {milliseconds(350)},
                   {{Kind::Tone, 440, 100}, {Kind::Tone, 262, kLong}, {Kind::Tone, 165, kLong}}}),
    [](const ::testing::TestParamInfo<OverrunRow>& row) { return std::string(row.param.tag); });

TEST_F(ToneReportsTest, AnEndedOutputMakesTheCallsAskedAndDropsItsReports)
{
    m_output->play(440, kLong);
    ASSERT_TRUE(m_window.posted(1));
    m_window.run();
    ASSERT_EQ(m_reported, 1);
    // The second tone holds the device while the output ends, the loop's end
    // waiting behind it.
    m_device.holding = 1;
    m_output->playLoopPiece(330, kLong);
    m_output->endLoop();
    ASSERT_TRUE(m_device.started(2));

    std::thread ending([this] { m_output.reset(); });
    // The end is under way once the first report, run again, tells nothing:
    // the device is let go only then, so that calls still wait at the end.
    const std::function<void()> firstReport = m_window.at(0).call;
    const Clock::time_point deadline = Clock::now() + kSanityDeadline;
    for (int before = m_reported;; before = m_reported) {
        firstReport();
        if (m_reported == before || Clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    const int reported = m_reported;
    m_device.release();
    ending.join();

    EXPECT_EQ(m_device.calls(), (std::vector<DeviceCall>{
                                    {Kind::Tone, 440, kLong},
                                    {Kind::Piece, 330, kLong},
                                    {Kind::EndLoop},
                                }));
    // The piece's report, posted after the end, tells nothing either.
    EXPECT_EQ(m_window.size(), 2u);
    m_window.run();
    firstReport();
    EXPECT_EQ(m_reported, reported);
}

} // namespace
} // namespace diapason
