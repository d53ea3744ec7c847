// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_analysis.h"
#include "tone_pulse.h"
#include "tone_sound_server.h"
#include "tone_system.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>
#include <thread>

namespace diapason {
namespace {

using namespace std::chrono_literals;
using testing::Clock;
using testing::endsWithFinishedSound;
using testing::kUnsoundable;
using testing::MonitorRecording;
using testing::PrivateSoundServer;
using testing::Segment;
using testing::soundingSegments;
using testing::UnsoundableRequest;
using testing::zeroCrossingFrequency;

// Sanity bound for things that should take no time at all.
constexpr auto kAtOnce = 50ms;
// Whatever the server does, a call may overrun its duration by this much.
constexpr auto kOverrun = 250ms;
// How long a recording may take to show a tone that has been played.
constexpr auto kHeardWithin = 5s;

Clock::duration timed(ToneOutput& output, std::int32_t hz, std::int32_t ms)
{
    const Clock::time_point start = Clock::now();
    output.play(hz, ms);
    return Clock::now() - start;
}

std::span<const std::int16_t> framesOf(const std::vector<std::int16_t>& samples, Segment s)
{
    return std::span(samples).subspan(static_cast<std::size_t>(s.first),
                                      static_cast<std::size_t>(s.frames()));
}

// A real server with its monitor recorded, started afresh for each test.
class PulseToneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.useInThisProcess();
        startServer();
    }

    void startServer()
    {
        std::string error;
        ASSERT_TRUE(m_server.start(&error)) << error;
        ASSERT_TRUE(m_recording.start(m_server, &error)) << error;
    }

    // Waits until `count` tones have been recorded and have ended.
    std::vector<Segment> heardTones(int count)
    {
        const bool ended = m_recording.waitFor(
            [count](std::span<const std::int16_t> s) { return endsWithFinishedSound(s, count); },
            kHeardWithin);
        EXPECT_TRUE(ended) << "fewer than " << count << " tones heard";
        m_samples = m_recording.samples();
        return soundingSegments(m_samples);
    }

    void expectTone(Segment segment, double hz, double ms)
    {
        EXPECT_NEAR(zeroCrossingFrequency(framesOf(m_samples, segment)), hz, 0.5);
        EXPECT_NEAR(segment.milliseconds(), ms, 2.0);
    }

    // Sends a signal to the server once the recording shows a tone sounding.
    std::thread signalWhenSounding(int signalNumber)
    {
        return std::thread([this, signalNumber] {
            const bool sounding = m_recording.waitFor(
                [](std::span<const std::int16_t> s) {
                    const std::vector<Segment> segments = soundingSegments(s);
                    return !segments.empty() &&
                           static_cast<std::int64_t>(s.size()) - segments.back().first > 4800;
                },
                kHeardWithin);
            if (signalNumber == SIGKILL) {
                m_server.kill();
            } else {
                m_server.freeze();
            }
            EXPECT_TRUE(sounding) << "the tone was never heard";
        });
    }

    PrivateSoundServer m_server;
    MonitorRecording m_recording;
    std::vector<std::int16_t> m_samples;
};

TEST_F(PulseToneTest, SoundsTheRequestedPitchForTheRequestedTimeAndReturnsAfterIt)
{
    PulseToneOutput output;
    const Clock::duration first = timed(output, 440, 200);
    EXPECT_GE(first, 200ms);
    EXPECT_LT(first, 200ms + kOverrun);
    heardTones(1);

    // The second tone goes through the connection the first one opened.
    const Clock::duration second = timed(output, 880, 200);
    EXPECT_GE(second, 200ms);
    EXPECT_LT(second, 200ms + kOverrun);
    const std::vector<Segment> tones = heardTones(2);
    ASSERT_EQ(tones.size(), 2u);
    expectTone(tones[0], 440, 200);
    expectTone(tones[1], 880, 200);
}

TEST_F(PulseToneTest, AfterAPauseTheStreamRestsCorkedAndTheNextToneIsHeardWhole)
{
    PulseToneOutput output;
    output.play(440, 200);
    heardTones(1);
    // Corked, the server may suspend the device while the program is idle.
    bool corked = false;
    for (const Clock::time_point deadline = Clock::now() + 10s; !corked && Clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
        corked = m_server.pactl({"list", "sink-inputs"}).find("Corked: yes") != std::string::npos;
    }
    ASSERT_TRUE(corked) << m_server.pactl({"list", "sink-inputs"});

    output.play(880, 200);
    const std::vector<Segment> tones = heardTones(2);
    ASSERT_EQ(tones.size(), 2u);
    expectTone(tones[0], 440, 200);
    expectTone(tones[1], 880, 200);
}

TEST_F(PulseToneTest, ALongToneIsOneUnbrokenTone)
{
    // Longer than what is queued in one go, so it is written in pieces.
    PulseToneOutput output;
    const Clock::duration took = timed(output, 440, 3000);
    EXPECT_GE(took, 3000ms);
    EXPECT_LT(took, 3000ms + kOverrun);
    const std::vector<Segment> tones = heardTones(1);
    ASSERT_EQ(tones.size(), 1u);
    expectTone(tones[0], 440, 3000);
}

TEST_F(PulseToneTest, WhatItCannotSoundReturnsAtOnceInSilence)
{
    PulseToneOutput output;
    for (const UnsoundableRequest& c : kUnsoundable) {
        SCOPED_TRACE(c.tag);
        EXPECT_LT(timed(output, c.frequencyHz, c.durationMs), kAtOnce);
    }
    // A tone after them: once it has been heard, anything they made would be too.
    output.play(880, 100);
    const std::vector<Segment> tones = heardTones(1);
    ASSERT_EQ(tones.size(), 1u);
    expectTone(tones[0], 880, 100);
}

TEST_F(PulseToneTest, WithoutAServerATonesIsSilenceOfItsLengthAndAServerThatAppearsIsUsed)
{
    m_recording.stop();
    m_server.kill();
    const std::unique_ptr<ToneOutput> output = makeSystemToneOutput();
    for (int i = 0; i < 2; ++i) {
        const Clock::duration took = timed(*output, 440, 200);
        EXPECT_GE(took, 200ms);
        EXPECT_LT(took, 200ms + kOverrun);
    }

    startServer();
    output->play(880, 200);
    const std::vector<Segment> tones = heardTones(1);
    ASSERT_EQ(tones.size(), 1u);
    expectTone(tones[0], 880, 200);
}

TEST_F(PulseToneTest, AServerFrozenInTheMiddleOfAToneCostsNoMoreThanTheOverrun)
{
    auto output = std::make_unique<PulseToneOutput>();
    std::thread freezer = signalWhenSounding(SIGSTOP);
    const Clock::duration during = timed(*output, 440, 1000);
    freezer.join();
    EXPECT_GE(during, 1000ms);
    EXPECT_LT(during, 1000ms + kOverrun);

    // Still frozen: the fresh connection it tries gets no answer.
    const Clock::duration frozen = timed(*output, 440, 200);
    EXPECT_GE(frozen, 200ms);
    EXPECT_LT(frozen, 200ms + kOverrun);

    // Nor does the program hang on its way out.
    const Clock::time_point before = Clock::now();
    output.reset();
    EXPECT_LT(Clock::now() - before, kOverrun); // sanity deadline

    m_server.thaw();
    PulseToneOutput after;
    after.play(880, 200);
    const std::vector<Segment> tones = heardTones(2);
    ASSERT_GE(tones.size(), 2u);
    expectTone(tones.back(), 880, 200);
}

TEST_F(PulseToneTest, AfterTheServerIsKilledAndStartedAgainTheNextToneIsHeard)
{
    PulseToneOutput output;
    std::thread killer = signalWhenSounding(SIGKILL);
    const Clock::duration during = timed(output, 440, 1000);
    killer.join();
    EXPECT_GE(during, 1000ms);
    EXPECT_LT(during, 1000ms + kOverrun);

    const Clock::duration gone = timed(output, 440, 200);
    EXPECT_GE(gone, 200ms);
    EXPECT_LT(gone, 200ms + kOverrun);

    m_recording.stop();
    startServer();
    output.play(880, 200);
    const std::vector<Segment> tones = heardTones(1);
    ASSERT_EQ(tones.size(), 1u);
    expectTone(tones[0], 880, 200);
}

} // namespace
} // namespace diapason
