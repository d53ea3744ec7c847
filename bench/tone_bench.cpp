// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the PulseAudio tone output against a private server's null sink, and
// finds each tone in a recording of the sink's monitor.

#include "tone_analysis.h"
#include "tone_pulse.h"
#include "tone_sound_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using diapason::PulseToneOutput;
using diapason::testing::Clock;
using diapason::testing::MonitorRecording;
using diapason::testing::PrivateSoundServer;
using diapason::testing::Segment;

// The opening tone is played before these, so the recording must hold 1 + kCalls tones once the
// series is over.
constexpr int kCalls = 50;
// Needs at least 2: the gaps are taken between neighbouring pieces (11 pieces give 10 gaps), and
// stats cannot take an empty list.
constexpr int kPieces = 11;
constexpr std::int32_t kConversionMs = 200;
constexpr std::int32_t kLoopMs = 1000;
// The loop's timer interval, between two pieces.
constexpr auto kTick = 10ms;
// Between two conversion tones, so that each is a tone of its own in the recording.
constexpr auto kPause = 50ms;

// Keeps fractions and the sign, so an event that came before its reference point shows as a
// negative time.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Stats
{
    double median;
    double max;
};

// Takes its own copy, so sorting leaves the caller's list in call order. The list must not be
// empty, as the last element is read unconditionally. With 50 values the median is the mean of
// sorted elements 24 and 25; with 11 it is element 5.
Stats stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.back()};
}

// Exact edges: the null sink's silence is digital zero.
std::vector<Segment> tonesIn(const MonitorRecording& recording)
{
    return diapason::testing::soundingSegments(recording.samples(), 0);
}

// The count is the total since the recording began, not the tones added since the last wait, so
// callers pass running totals.
bool waitForTones(const MonitorRecording& recording, int count)
{
    return recording.waitFor(
        [count](std::span<const std::int16_t> s) {
            return diapason::testing::endsWithFinishedSound(s, count);
        },
        10s);
}

} // namespace

int main()
{
    // Declared before the recording and the output, so it is destroyed after both of them.
    PrivateSoundServer server;
    server.useInThisProcess();
    std::string error;
    MonitorRecording recording;
    // The recording is started only if the server came up, and both report through the same
    // string, so the message printed belongs to the step that failed.
    if (!server.start(&error) || !recording.start(server, &error)) {
        std::fprintf(stderr, "bench/tone: %s\n", error.c_str());
        return 1;
    }

    PulseToneOutput output;
    // Taken after the output is constructed, so only the work done inside play counts towards the
    // first call.
    const Clock::time_point opening = Clock::now();
    output.play(440, kConversionMs);
    const double firstCall = ms(Clock::now() - opening) - kConversionMs;
    waitForTones(recording, 1);

    std::vector<Clock::time_point> calls;
    std::vector<Clock::time_point> returns;
    std::vector<double> blocking;
    for (int i = 0; i < kCalls; ++i) {
        // The pause comes before the time stamp, so it is never part of a measured call.
        std::this_thread::sleep_for(kPause);
        calls.push_back(Clock::now());
        output.play(440, kConversionMs);
        returns.push_back(Clock::now());
        blocking.push_back(ms(returns.back() - calls.back()) - kConversionMs);
    }
    if (!waitForTones(recording, 1 + kCalls)) {
        std::fprintf(stderr, "bench/tone: not every tone was recorded\n");
        return 1;
    }
    std::vector<Segment> tones = tonesIn(recording);
    // Tones are matched to calls purely by position, so one merged or split tone would shift every
    // later pair. Anything but the exact number ends the run.
    if (tones.size() != 1 + kCalls) {
        std::fprintf(stderr, "bench/tone: %zu tones recorded, %d played\n", tones.size(),
                     1 + kCalls);
        return 1;
    }
    std::vector<double> toFirstSample;
    std::vector<double> returnToLastSample;
    for (int i = 0; i < kCalls; ++i) {
        // Tone 0 belongs to the opening call, so call i is found at i + 1.
        const Segment tone = tones[static_cast<std::size_t>(i + 1)];
        toFirstSample.push_back(
            ms(recording.arrivalOf(tone.first) - calls[static_cast<std::size_t>(i)]));
        returnToLastSample.push_back(
            ms(recording.arrivalOf(tone.last) - returns[static_cast<std::size_t>(i)]));
    }

    std::vector<double> loopBlocking;
    for (int i = 0; i < kPieces; ++i) {
        // Only between pieces: 11 pieces have 10 ticks, and none falls inside a timed call.
        if (i > 0) {
            std::this_thread::sleep_for(kTick);
        }
        const Clock::time_point start = Clock::now();
        output.play(440, kLoopMs);
        loopBlocking.push_back(ms(Clock::now() - start) - kLoopMs);
    }
    if (!waitForTones(recording, 1 + kCalls + kPieces)) {
        std::fprintf(stderr, "bench/tone: not every loop piece was recorded\n");
        return 1;
    }
    tones = tonesIn(recording);
    // The recording still holds the earlier tones, so the total expected here is 1 + 50 + 11 = 62.
    if (tones.size() != 1 + kCalls + kPieces) {
        std::fprintf(stderr, "bench/tone: loop pieces ran together (%zu tones recorded)\n",
                     tones.size());
        return 1;
    }
    std::vector<double> gaps;
    std::vector<double> pieceLengths;
    for (std::size_t i = 1 + kCalls; i < tones.size(); ++i) {
        pieceLengths.push_back(tones[i].milliseconds());
        // The first piece is skipped because the tone before it is a conversion tone, not a loop
        // piece.
        if (i > 1 + kCalls) {
            // Both ends of a segment are sounding samples, hence the - 1. A piece ending at sample
            // 999 with the next starting at 1480 leaves 480 silent samples, 10 ms at 48 kHz.
            gaps.push_back(static_cast<double>(tones[i].first - tones[i - 1].last - 1) * 1000.0 /
                           diapason::testing::kRate);
        }
    }

    const Stats block = stats(blocking);
    const Stats first = stats(toFirstSample);
    const Stats after = stats(returnToLastSample);
    const Stats loopBlock = stats(loopBlocking);
    const Stats gap = stats(gaps);
    const Stats length = stats(pieceLengths);
    const auto line = [](const std::string& what, Stats s) {
        std::printf("  %-52s median %6.1f ms, max %6.1f ms\n", what.c_str(), s.median, s.max);
    };
    const std::string calls200 =
        std::to_string(kCalls) + " x " + std::to_string(kConversionMs) + " ms";
    const std::string loop = std::to_string(kPieces) + " x " + std::to_string(kLoopMs) + " ms, " +
                             std::to_string(kTick.count()) + " ms tick";
    std::printf("tone output: PulseAudio, private server, null sink, 48 kHz mono\n");
    std::printf("  %-52s        %6.1f ms\n",
                "first call (opens the connection), blocking - duration", firstCall);
    line(calls200 + ", blocking - duration", block);
    line(calls200 + ", call -> first sample recorded", first);
    line(calls200 + ", return -> last sample recorded", after);
    line("loop " + loop + ", blocking - duration", loopBlock);
    line("loop " + loop + ", gap between pieces", gap);
    line("loop " + loop + ", piece length", length);
    std::printf("  (recorded: as read from parec, 5 ms fragments, so its delivery included)\n");
    // Blocking is judged by the slowest call, the gap by its median. The verdicts are only
    // printed: a missed goal still exits with 0.
    const bool blockingOk = block.max <= 15.0 && loopBlock.max <= 15.0;
    const bool gapOk = gap.median <= 15.0;
    std::printf("goals: blocking within +15 ms of the duration: %s; loop gap median <= 15 ms: %s\n",
                blockingOk ? "met" : "MISSED", gapOk ? "met" : "MISSED");
    return 0;
}
