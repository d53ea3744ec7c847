// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the PulseAudio tone output against private servers' null sinks, on
// PulseAudio and on PipeWire (at its own quantum and at forced large ones),
// and finds each tone in a recording of the sink's monitor, sample by sample.

#include "converter.h"
#include "handlers.h"
#include "pulse/tonepulse.h"
#include "soundlog.h"
#include "toneanalysis.h"
#include "tonesoundserver.h"
#include "tonesynth.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using diapason::PulseToneOutput;
using diapason::testing::Clock;
using diapason::testing::MonitorRecording;
using diapason::testing::PrivateSoundServer;
using diapason::testing::Segment;
using diapason::testing::SoundServerKind;

// What the program sounds: a conversion's tone, and a loop's piece.
constexpr std::int32_t kConversionMs = diapason::kConversionToneMs;
constexpr std::int32_t kLoopMs = diapason::kLoopPieceMs;
constexpr std::int32_t kHz = 440;
// Between two conversion tones, so that each is a tone of its own in the recording.
constexpr auto kPause = 50ms;
// Longer than the cork delay and than PipeWire's suspend of an idle node.
constexpr auto kIdle = 7s;

// Fractional and signed: a sample that arrives before the moment it is compared with gives a
// negative figure.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The zero defaults are what stats returns for an empty list, so a figure without values prints as
// 0.0.
struct Stats
{
    double median = 0;
    double max = 0;
};

// Sorts its own copy, leaving the caller's list in call order. An even count averages the two
// middle values (elements 9 and 10 of 20), an odd one takes the middle (element 5 of 11).
Stats stats(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.back()};
}

// One column of the printed table. The table in main fills these fields by position, so their
// order matters.
struct Setup
{
    const char* name;
    SoundServerKind kind;
    int forcedQuantum; // 0: the server's own
    // Timed conversion tones only. The opening tone and the one after the idle wait come on top,
    // so 2 + calls conversion tones are played.
    int calls;
    int pieces;
};

// What one run of measure yields. Times are in milliseconds, and blocking figures have the tone's
// nominal length already taken off.
struct Figures
{
    // In frames; 0 is printed as "-".
    int quantum = 0;
    double firstCall = 0;
    Stats blocking;
    Stats toFirstSample;
    Stats returnToLastSample;
    double afterIdleBlocking = 0;
    Stats loopBlocking;
    Stats loopGap;
    Stats pieceLength;
    // Conversion tones, including the opening one and the one after the idle wait; the loop pieces
    // are counted separately below.
    int tones = 0;
    int exactTones = 0;
    int pieces = 0;
    int exactPieces = 0;
    // Summed over conversion tones and loop pieces alike.
    long long missingSamples = 0;
    int connections = 0;
    int losses = 0;
};

// Exact edges: the null sink's silence is digital zero.
std::vector<Segment> tonesIn(const std::vector<std::int16_t>& samples)
{
    return diapason::testing::soundingSegments(samples, 0);
}

// The count is a running total since the recording began. The callers go on even after a timeout:
// too few tones show later, when matchTones finds fewer than were played.
bool waitForTones(const MonitorRecording& recording, int count)
{
    return recording.waitFor(
        [count](std::span<const std::int16_t> s) {
            return diapason::testing::endsWithFinishedSound(s, count, 9600);
        },
        30s);
}

// The output's connections and losses, from its log.
std::atomic<int> g_connections{0};
// Both counters are cleared before each setup's output is made and taken after its last tone, so
// no setup inherits another's counts.
std::atomic<int> g_losses{0};

// Recognises events by the start of the log line and ignores other lines. If the output's wording
// changes, these prefixes must follow, or the counts stay at 0 without any error.
void countLine(std::string_view line)
{
    if (line.starts_with("connected to ")) {
        ++g_connections;
    } else if (line.starts_with("connection lost: ")) {
        ++g_losses;
    }
}

// Plays the whole series on a server of its own: the opening tone, the timed calls, one tone after
// an idle wait, then the long tones. Only afterwards is the recording analysed, by position, so
// the order of playing and the order of the expected tones must stay the same. Returns nothing,
// with a message already printed, if the setup fails or tones are missing.
std::optional<Figures> measure(const Setup& setup)
{
    // Declared first, so it outlives the recording and the output, which are destroyed before it.
    PrivateSoundServer server(setup.kind);
    server.useInThisProcess();
    std::string error;
    MonitorRecording recording;
    // Each step runs only if the one before succeeded, and all share one error string. A quantum
    // is forced only when the setup names one.
    if (!server.start(&error) || !recording.start(server, &error) ||
        (setup.forcedQuantum != 0 && !server.forceQuantum(setup.forcedQuantum, &error))) {
        std::fprintf(stderr, "bench/tone: %s: %s\n", setup.name, error.c_str());
        return std::nullopt;
    }
    Figures f;
    // Read after any forcing.
    f.quantum = server.graphQuantum();

    // Cleared before the output exists, so its first connection is counted.
    g_connections = 0;
    g_losses = 0;
    PulseToneOutput output;
    const Clock::time_point opening = Clock::now();
    output.play(kHz, kConversionMs);
    f.firstCall = ms(Clock::now() - opening) - kConversionMs;
    waitForTones(recording, 1);

    std::vector<Clock::time_point> calls;
    std::vector<Clock::time_point> returns;
    std::vector<double> blocking;
    for (int i = 0; i < setup.calls; ++i) {
        // Outside the timed span, which starts with the next line.
        std::this_thread::sleep_for(kPause);
        calls.push_back(Clock::now());
        output.play(kHz, kConversionMs);
        returns.push_back(Clock::now());
        blocking.push_back(ms(returns.back() - calls.back()) - kConversionMs);
    }
    waitForTones(recording, 1 + setup.calls);

    // Starts after the wait for the timed tones, so the idle time is not cut short by sound still
    // on its way to the recording.
    std::this_thread::sleep_for(kIdle);
    const Clock::time_point idleCall = Clock::now();
    output.play(kHz, kConversionMs);
    f.afterIdleBlocking = ms(Clock::now() - idleCall) - kConversionMs;
    waitForTones(recording, 2 + setup.calls);

    std::vector<double> loopBlocking;
    // Tones of their own one after the other, each asked for as soon as the
    // last call returns (a loop's pieces join instead: the recorded tests and
    // bench/run measure those).
    for (int i = 0; i < setup.pieces; ++i) {
        const Clock::time_point start = Clock::now();
        output.play(kHz, kLoopMs);
        loopBlocking.push_back(ms(Clock::now() - start) - kLoopMs);
    }
    waitForTones(recording, 2 + setup.calls + setup.pieces);
    // Taken after the idle wait and the long tones, so a connection lost or reopened during either
    // is included.
    f.connections = g_connections.exchange(0);
    f.losses = g_losses.exchange(0);

    // Tone by tone, each looked for where the one before ended: on a sink that
    // runs behind, tones follow each other without a gap.
    const std::vector<std::int16_t> samples = recording.samples();
    std::vector<std::vector<std::int16_t>> expected;
    // Mirrors the playing order: index 0 is the opening tone, 1 to calls are the timed ones, calls
    // + 1 is the one after idling, and the long tones follow. With 50 calls and 11 pieces that
    // makes 52 + 11 = 63 tones.
    for (int i = 0; i < 2 + setup.calls; ++i) {
        expected.push_back(diapason::synthesizeTone(kHz, kConversionMs));
    }
    for (int i = 0; i < setup.pieces; ++i) {
        expected.push_back(diapason::synthesizeTone(kHz, kLoopMs));
    }
    const std::vector<diapason::testing::ToneMatch> matches =
        diapason::testing::matchTones(samples, expected);
    // Everything below pairs match i with expected tone i and with the call that played it, so a
    // short list cannot be used.
    if (matches.size() != expected.size()) {
        std::fprintf(stderr, "bench/tone: %s: fewer tones recorded than played\n", setup.name);
        return std::nullopt;
    }
    std::vector<double> toFirstSample;
    std::vector<double> returnToLastSample;
    std::vector<double> gaps;
    std::vector<double> pieceLengths;
    // Runs of sound regardless of tone borders; used only for the length of the long tones, since
    // tones that touch form a single run.
    const std::vector<Segment> segments = tonesIn(samples);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const diapason::testing::ToneMatch& m = matches[i];
        const auto frames = static_cast<std::int64_t>(expected[i].size());
        const bool whole = m.mismatches == 0;
        f.missingSamples += m.mismatches;
        if (i < static_cast<std::size_t>(2 + setup.calls)) {
            ++f.tones;
            f.exactTones += whole ? 1 : 0;
        } else {
            ++f.pieces;
            f.exactPieces += whole ? 1 : 0;
            // Its length as heard: the sounding run that starts with it.
            for (const Segment& segment : segments) {
                // Takes the first run that begins within this piece's frames. A piece whose sound
                // is wholly part of a run begun earlier finds none and adds no length, so there
                // may be fewer lengths than pieces.
                if (segment.first >= m.offset && segment.first < m.offset + frames) {
                    // The run may go on into the next tone, so its end is capped at this piece's
                    // last frame. For a piece of 48000 frames at 100000 and a run from 100001 to
                    // 148500, the end becomes 147999 and 47999 frames count, just under 1000 ms.
                    const std::int64_t heard =
                        std::min(segment.last, m.offset + frames - 1) - segment.first + 1;
                    pieceLengths.push_back(static_cast<double>(heard) * 1000.0 /
                                           diapason::testing::kRate);
                    break;
                }
            }
            // The first long tone is left out, as the tone before it is the one played after
            // idling.
            if (i > static_cast<std::size_t>(2 + setup.calls)) {
                // One past the last frame, so the difference needs no correction by one. A tone of
                // 48000 frames at 100000 ends at 148000; if the next starts at 148096, the gap is
                // 96 frames, 2 ms at 48 kHz.
                const std::int64_t previousEnd =
                    matches[i - 1].offset + static_cast<std::int64_t>(expected[i - 1].size());
                gaps.push_back(static_cast<double>(m.offset - previousEnd) * 1000.0 /
                               diapason::testing::kRate);
            }
        }
        // Leaves out the opening tone and the one after idling, which have figures of their own.
        // Tone i was played by timed call i - 1.
        if (i >= 1 && i <= static_cast<std::size_t>(setup.calls)) {
            toFirstSample.push_back(ms(recording.arrivalOf(m.offset + 1) - calls[i - 1]));
            returnToLastSample.push_back(
                ms(recording.arrivalOf(m.offset + frames - 2) - returns[i - 1]));
        }
    }
    f.blocking = stats(blocking);
    f.toFirstSample = stats(toFirstSample);
    f.returnToLastSample = stats(returnToLastSample);
    f.loopBlocking = stats(loopBlocking);
    f.loopGap = stats(gaps);
    f.pieceLength = stats(pieceLengths);
    return f;
}

} // namespace

int main()
{
    // Set before the first output is made, so that its connection is logged to the counter.
    diapason::setSoundLog(&countLine);
    // The goals at the end read the first two entries by index, so PulseAudio and PipeWire at its
    // own quantum must stay in these places.
    constexpr Setup setups[] = {
        {"PulseAudio", SoundServerKind::PulseAudio, 0, 50, 11},
        {"PipeWire", SoundServerKind::PipeWire, 0, 50, 11},
        {"PipeWire q4096", SoundServerKind::PipeWire, 4096, 20, 6},
        {"PipeWire q8192", SoundServerKind::PipeWire, 8192, 20, 6},
    };
    std::vector<Figures> all;
    for (const Setup& setup : setups) {
        const std::optional<Figures> figures = measure(setup);
        // One failed setup ends the program before any of the table is printed.
        if (!figures) {
            return 1;
        }
        all.push_back(*figures);
    }

    std::printf("tone output: private servers, null sink, 48 kHz mono, %d Hz\n", kHz);
    std::printf("  %-44s", "");
    for (const Setup& setup : setups) {
        std::printf(" | %-15s", setup.name);
    }
    std::printf("\n");
    // The cell function must return a std::string by value: the temporary lives until printf has
    // finished, which keeps its c_str valid.
    const auto row = [&](const char* what, auto cell) {
        std::printf("  %-44s", what);
        for (const Figures& f : all) {
            std::printf(" | %-15s", cell(f).c_str());
        }
        std::printf("\n");
    };
    const auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return std::string(text);
    };
    const auto pair = [&](Stats s) { return number(s.median) + " / " + number(s.max); };
    // Shows a dash where the quantum is 0, instead of a misleading number.
    row("graph quantum, frames", [](const Figures& f) {
        return f.quantum == 0 ? std::string("-") : std::to_string(f.quantum);
    });
    row("first call, blocking - duration (ms)",
        [&](const Figures& f) { return number(f.firstCall); });
    row("200 ms calls, blocking - duration (med/max)",
        [&](const Figures& f) { return pair(f.blocking); });
    row("200 ms calls, call -> first sample (med/max)",
        [&](const Figures& f) { return pair(f.toFirstSample); });
    row("200 ms calls, return -> last sample (med/max)",
        [&](const Figures& f) { return pair(f.returnToLastSample); });
    row("after 7 s idle, blocking - duration (ms)",
        [&](const Figures& f) { return number(f.afterIdleBlocking); });
    row("1000 ms tones one after the other, blocking - duration (med/max)",
        [&](const Figures& f) { return pair(f.loopBlocking); });
    row("  the gap between them (med/max, ms)", [&](const Figures& f) { return pair(f.loopGap); });
    row("  their length (med/max, ms)", [&](const Figures& f) { return pair(f.pieceLength); });
    row("200 ms tones sample-exact", [](const Figures& f) {
        return std::to_string(f.exactTones) + " of " + std::to_string(f.tones);
    });
    row("1000 ms pieces sample-exact", [](const Figures& f) {
        return std::to_string(f.exactPieces) + " of " + std::to_string(f.pieces);
    });
    row("samples missing or wrong (> 2 LSB)",
        [](const Figures& f) { return std::to_string(f.missingSamples); });
    row("connections opened / lost", [](const Figures& f) {
        return std::to_string(f.connections) + " / " + std::to_string(f.losses);
    });
    std::printf("  (recorded: as read from parec, 5 ms fragments, so its delivery included;\n"
                "   the first 200 ms tone and the one after idle count among the tones)\n");

    // A single wrong sample in any setup, forced quantum or not, turns this false for the whole
    // run.
    bool whole = true;
    for (const Figures& f : all) {
        whole =
            whole && f.missingSamples == 0 && f.exactTones == f.tones && f.exactPieces == f.pieces;
    }
    const Figures& pulse = all[0];
    const Figures& pipewire = all[1];
    // The PipeWire limit follows the quantum reported for that run: 1024 frames at 48 kHz would
    // allow 21.3 ms. The setups with a forced quantum have no part in this goal.
    const bool gapOk =
        pulse.loopGap.median <= 5.0 &&
        pipewire.loopGap.median <= pipewire.quantum * 1000.0 / diapason::testing::kRate;
    std::printf("goals: every sample of every tone: %s; the gap between tones median <= 5 ms on "
                "PulseAudio and <= one quantum on PipeWire: %s\n",
                whole ? "met" : "MISSED", gapOk ? "met" : "MISSED");
    // Missed goals do not change the exit status; only a setup that could not be measured gives 1.
    return 0;
}
