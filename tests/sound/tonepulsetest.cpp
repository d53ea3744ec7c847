// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pulse/tonepulse.h"

#include "pulse/pulsesession.h"
#include "pulse/tonewriter.h"
#include "soundlog.h"
#include "toneanalysis.h"
#include "toneserverconfig.h"
#include "tonesoundserver.h"
#include "tonesynth.h"
#include "tonesystem.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <link.h>
#include <memory>
#include <mutex>
#include <new>
#include <ostream>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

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
using testing::SoundServerKind;
using testing::ToneMatch;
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

// A real server with its monitor recorded, started afresh for each test:
// PulseAudio, or PipeWire's Pulse server.
struct ServerSetup
{
    SoundServerKind kind;
    int forcedQuantum; // frames, 0 for the server's own
};

void PrintTo(const ServerSetup& setup, std::ostream* out)
{
    *out << testing::soundServerName(setup.kind);
    if (setup.forcedQuantum != 0) {
        *out << ", quantum " << setup.forcedQuantum;
    }
}

class PulseToneTest : public ::testing::TestWithParam<ServerSetup>
{
protected:
    PulseToneTest() : m_server(GetParam().kind) {}

    void SetUp() override
    {
        m_server.useInThisProcess();
        startServer();
        if (GetParam().forcedQuantum != 0) {
            std::string error;
            ASSERT_TRUE(m_server.forceQuantum(GetParam().forcedQuantum, &error)) << error;
        }
    }

    // A failure on PipeWire says whether the graph itself ran late meanwhile:
    // a gap of one cycle in the recording with a late cycle beside it is the
    // machine's starving of the server, not the program's.
    void TearDown() override
    {
        if (HasFailure() && GetParam().kind == SoundServerKind::PipeWire) {
            const std::string report = m_recording.graphReport();
            std::cout << report << std::endl;
            RecordProperty("graph", report);
        }
    }

    // The server's clients that are this program's connections.
    std::vector<std::string> ourClients() const
    {
        std::vector<std::string> clients;
        std::stringstream listing(m_server.pactl({"list", "clients"}));
        std::string line;
        std::string client;
        while (std::getline(listing, line)) {
            if (line.rfind("Client #", 0) == 0) {
                client = line;
            } else if (line.find("application.name = \"Diapason\"") != std::string::npos) {
                clients.push_back(client);
            }
        }
        return clients;
    }

    // Waits until the recording holds the tones, one after the other, and
    // says for each whether it is its samples to the last.
    void expectSampleExact(const std::vector<std::vector<std::int16_t>>& expected,
                           const std::vector<std::string>& tags)
    {
        heardTones(1);
        std::vector<ToneMatch> matches;
        m_recording.waitFor(
            [&](std::span<const std::int16_t> s) {
                matches = testing::matchTones(s, expected);
                return !matches.empty() &&
                       matches.back().offset + static_cast<std::int64_t>(expected.back().size()) +
                               960 <=
                           static_cast<std::int64_t>(s.size());
            },
            kHeardWithin);
        ASSERT_EQ(matches.size(), expected.size()) << "fewer tones heard than played";
        for (std::size_t i = 0; i < matches.size(); ++i) {
            SCOPED_TRACE(tags[i]);
            EXPECT_EQ(matches[i].mismatches, 0) << "from frame " << matches[i].firstMismatch
                                                << ", off by up to " << matches[i].worstError;
            // Two tones are two tones: at least 2 ms (96 frames) of silence
            // between one's last sample and the next one's first, however
            // soon the next is asked for.
            if (i > 0) {
                const std::int64_t previousEnd =
                    matches[i - 1].offset + static_cast<std::int64_t>(expected[i - 1].size());
                EXPECT_GE(matches[i].offset - previousEnd, 96);
            }
        }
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

TEST_P(PulseToneTest, SoundsTheRequestedPitchForTheRequestedTimeAndReturnsAfterIt)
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

TEST_P(PulseToneTest, AfterAPauseTheStreamRestsCorkedAndTheNextToneIsHeardWhole)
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

TEST_P(PulseToneTest, ALongToneIsOneUnbrokenTone)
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

TEST_P(PulseToneTest, WhatItCannotSoundReturnsAtOnceInSilence)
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

TEST_P(PulseToneTest, WithoutAServerAToneIsSilenceOfItsLengthAndAServerThatAppearsIsUsed)
{
    m_recording.stop();
    m_server.kill();
    const std::unique_ptr<ToneOutput> output = makeSystemToneOutput(DeviceOpening::AtFirstTone);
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

TEST_P(PulseToneTest, AServerFrozenInTheMiddleOfAToneCostsNoMoreThanTheOverrun)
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

TEST_P(PulseToneTest, AfterTheServerIsKilledAndStartedAgainTheNextToneIsHeard)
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

struct ExactCase
{
    const char* tag;
    std::int32_t frequencyHz;
    std::int32_t durationMs;
    // Before the tone, as a user or the loop leaves it.
    std::chrono::milliseconds pause;
};

TEST_P(PulseToneTest, EveryToneIsHeardSampleForSampleAsItWasMade)
{
    // From the lowest note to the highest, the pauses of the conversions and
    // of the loop, and the idle time after which the stream rests corked and
    // PipeWire suspends its nodes.
    const ExactCase cases[] = {
        {"first tone, A4", 440, 200, 0ms},
        {"at once after it, A5", 880, 200, 0ms},
        {"at once after it, C0", 16, 200, 0ms},
        {"at once after it, B9", 15804, 200, 0ms},
        {"50 ms after it, 1000 Hz", 1000, 200, 50ms},
        {"after 7 s idle, A4", 440, 200, 7000ms},
        {"loop piece 1, 660 Hz", 660, 1000, 0ms},
        {"loop piece 2, 660 Hz", 660, 1000, 0ms},
        {"loop piece 3, 262 Hz", 262, 1000, 0ms},
    };
    PulseToneOutput output;
    std::vector<std::vector<std::int16_t>> expected;
    std::vector<std::string> tags;
    for (const ExactCase& c : cases) {
        // Not a wait for the program: the idle time is what is tested.
        std::this_thread::sleep_for(c.pause);
        output.play(c.frequencyHz, c.durationMs);
        expected.push_back(synthesizeTone(c.frequencyHz, c.durationMs));
        tags.emplace_back(c.tag);
    }
    expectSampleExact(expected, tags);
}

struct TimbreCase
{
    const char* tag;
    Timbre timbre;
    std::int32_t frequencyHz;
    std::int32_t durationMs;
};

TEST_P(PulseToneTest, ARichToneIsHeardSampleForSampleAsItWasMade)
{
    // Eight harmonics low down, four at 5 kHz; a pure tone after them takes
    // the timbre back.
    const TimbreCase cases[] = {
        {"first tone, rich A4", Timbre::Rich, 440, 200},
        {"rich E2", Timbre::Rich, 82, 200},
        {"rich 5 kHz, four harmonics", Timbre::Rich, 5000, 200},
        {"pure A4 again", Timbre::Pure, 440, 200},
        {"rich loop piece, 660 Hz", Timbre::Rich, 660, 1000},
    };
    PulseToneOutput output;
    std::vector<std::vector<std::int16_t>> expected;
    std::vector<std::string> tags;
    for (const TimbreCase& c : cases) {
        output.setTimbre(c.timbre);
        output.play(c.frequencyHz, c.durationMs);
        expected.push_back(synthesizeTone(c.frequencyHz, c.durationMs, kToneSampleRate, c.timbre));
        tags.emplace_back(c.tag);
    }
    expectSampleExact(expected, tags);
}

// Below hearing a tone fades over its whole length, so that its first and
// last milliseconds round to silence: where it starts within a frame or two
// cannot be told, and it is matched alone (C0, 16 Hz, is in the table above).
TEST_P(PulseToneTest, AToneBelowHearingIsHeardSampleForSampleFadedOverItsLength)
{
    PulseToneOutput output;
    output.play(1, 200);
    expectSampleExact({synthesizeTone(1, 200)}, {"1 Hz, the first digit of 196"});
}

TEST_P(PulseToneTest, TheStreamSaysWhoItIs)
{
    PulseToneOutput output;
    std::thread piece([&output] { output.play(440, 1000); });
    const bool sounding = m_recording.waitFor(
        [](std::span<const std::int16_t> s) { return !soundingSegments(s).empty(); }, kHeardWithin);
    const std::string inputs = m_server.pactl({"list", "sink-inputs"});
    piece.join();
    ASSERT_TRUE(sounding);
    for (const char* line : {
             "application.name = \"Diapason\"",
             "application.id = \"io.github.diapason.Diapason\"",
             "application.icon_name = \"io.github.diapason.Diapason\"",
             "media.role = \"music\"",
             "media.name = \"Note\"",
         }) {
        EXPECT_NE(inputs.find(line), std::string::npos) << line << " not in\n" << inputs;
    }
}

// The sound log's lines, gathered from whatever thread says them.
class LogLines
{
public:
    LogLines()
    {
        const std::lock_guard lock(s_mutex);
        s_lines.clear();
        setSoundLog(&LogLines::take);
    }
    ~LogLines() { setSoundLog(nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    std::vector<std::string> lines() const
    {
        const std::lock_guard lock(s_mutex);
        return s_lines;
    }
    // How many lines start so; waits until there is one when asked to.
    int count(std::string_view start, bool wait = false) const
    {
        std::unique_lock lock(s_mutex);
        const auto counted = [&] {
            return static_cast<int>(
                std::count_if(s_lines.begin(), s_lines.end(),
                              [&](const std::string& line) { return line.starts_with(start); }));
        };
        if (wait) {
            s_changed.wait_for(lock, kHeardWithin, [&] { return counted() > 0; });
        }
        return counted();
    }

private:
    static void take(std::string_view line)
    {
        const std::lock_guard lock(s_mutex);
        s_lines.emplace_back(line);
        s_changed.notify_all();
    }

    static inline std::mutex s_mutex;
    static inline std::condition_variable s_changed;
    static inline std::vector<std::string> s_lines;
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST_P(PulseToneTest, SaysInOneLinePerChangeWhyThereIsNoSound)
{
    const LogLines log;
    m_recording.stop();
    m_server.kill();
    PulseToneOutput output;
    output.play(440, 100);
    output.play(440, 100);
    EXPECT_EQ(log.count("no server, tones are silent: "), 1) << joined(log.lines());
    EXPECT_EQ(log.count("connected to "), 0) << joined(log.lines());

    startServer();
    output.play(440, 100);
    EXPECT_EQ(log.count("connected to ", true), 1) << joined(log.lines());
    EXPECT_EQ(log.count("stream ready: s16le 1ch 48000 Hz, buffer granted: tlength "), 1)
        << joined(log.lines());

    std::thread killer = signalWhenSounding(SIGKILL);
    output.play(440, 1000);
    killer.join();
    EXPECT_EQ(log.count("connection lost: the server closed it: "), 1) << joined(log.lines());
    output.play(440, 100);
    EXPECT_EQ(log.count("no server, tones are silent: "), 2) << joined(log.lines());
}

TEST_P(PulseToneTest, AToneThatFailsHalfWayLeavesNothingOfItToPlay)
{
    // As a long tone would if memory ran out while its later pieces are made.
    PulseToneOutput::Options options;
    options.synthesis = [](std::int32_t hz, std::int64_t total, std::int64_t first,
                           std::span<std::int16_t> out) {
        if (first >= 120000) {
            throw std::bad_alloc();
        }
        synthesizeToneFrames(hz, total, first, out);
    };
    PulseToneOutput output(std::move(options));
    const Clock::duration failed = timed(output, 440, 3000);
    EXPECT_LT(failed, 3000ms + kOverrun);
    output.play(880, 200);
    const std::vector<Segment> tones = heardTones(2);
    ASSERT_EQ(tones.size(), 2u);
    // 2.5 s had been made and queued when the failure came, half a second in.
    EXPECT_LT(tones[0].milliseconds(), 1000.0);
    const ToneMatch last =
        testing::matchTone(m_samples, synthesizeTone(880, 200), tones[1].first, tones[0].last);
    EXPECT_EQ(last.mismatches, 0) << "from frame " << last.firstMismatch;
}

// Where the dynamic linker found libpulse for this process.
std::string libpulsePath()
{
    void* const handle = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return {};
    }
    return map->l_name;
}

TEST_P(PulseToneTest, ALibraryMissingAtTheFirstToneIsTakenUpWhenItAppears)
{
    const LogLines log;
    const std::string library = m_server.directory() + "/libpulse-later.so.0";
    PulseToneOutput output(
        PulseToneOutput::Options{.library = library, .synthesis = {}, .loopMarks = {}});
    for (int i = 0; i < 2; ++i) {
        const Clock::duration took = timed(output, 440, 200);
        EXPECT_GE(took, 200ms);
        EXPECT_LT(took, 200ms + kOverrun);
    }
    EXPECT_EQ(log.count("libpulse missing, tones are silent: "), 1) << joined(log.lines());

    const std::string real = libpulsePath();
    ASSERT_FALSE(real.empty());
    ASSERT_EQ(::symlink(real.c_str(), library.c_str()), 0);
    output.play(880, 200);
    const std::vector<Segment> tones = heardTones(1);
    ASSERT_EQ(tones.size(), 1u);
    expectTone(tones[0], 880, 200);
    EXPECT_EQ(log.count("libpulse found: "), 1) << joined(log.lines());
}

using LoopMark = PulseToneOutput::LoopMark;

// What the user does to a running loop, one call of the output at a time.
struct LoopStep
{
    // EndNow: a piece whose call is made on a thread of its own, the
    // program's end forced (endNow) durationMs after it began.
    enum class Call { Piece, Tone, End, Timbre, EndNow } call;
    std::int32_t frequencyHz;
    std::int32_t durationMs;
    Timbre timbre = Timbre::Pure; // for Call::Timbre
};

// The loop as the output made it, and the recording set against it.
struct HeardLoop
{
    std::vector<LoopMark> marks;
    std::vector<Segment> sounding;
    ToneMatch match;
    // Of the fade-out's first frames, how many sound as the carrying on.
    std::int64_t lateFadeFrames = 0;
};

// Where the sound and the loop's marks lie, for a failure's message.
std::string describe(const HeardLoop& loop)
{
    std::ostringstream text;
    text << "heard";
    for (const Segment& segment : loop.sounding) {
        text << " [" << segment.first << ", " << segment.last << "]";
    }
    text << "; marks (in the loop's frames)";
    for (const LoopMark& mark : loop.marks) {
        text << " " << static_cast<int>(mark.kind) << "@" << mark.frame;
    }
    return text.str();
}

// The loop's fade-out is written a little past the server's read index; on a
// loaded machine (two processors under a sanitizer) the write may reach the
// server after it has read past that point, and the server plays the
// carrying on for the fade's first frames instead. Up to this many of them
// (half a millisecond, where the fade has taken under 4 % off the sine) are
// the same sound, without a click, and are not counted as wrong.
constexpr std::int64_t kLateFadeFrames = 24;

// What the program's forced end gives the sound (SignalDeadline::kSoundsTurn).
constexpr auto kEndNowWithin = 400ms;

// Plays the steps as the window's ticks would, each 10 ms after the last
// returned, then waits until the recording holds the loop and its fade-out.
HeardLoop playLoop(PulseToneTest& test, const std::vector<LoopStep>& steps,
                   const std::function<std::span<const std::int16_t>()>& heard)
{
    HeardLoop loop;
    PulseToneOutput::Options options;
    options.loopMarks = [&loop](const LoopMark& mark) { loop.marks.push_back(mark); };
    PulseToneOutput output(std::move(options));
    for (const LoopStep& step : steps) {
        // A tick's lateness, not a wait for the program; the timbre is
        // chosen between ticks.
        if (step.call != LoopStep::Call::Timbre) {
            std::this_thread::sleep_for(10ms);
        }
        switch (step.call) {
        case LoopStep::Call::Piece:
            output.playLoopPiece(step.frequencyHz, step.durationMs);
            break;
        case LoopStep::Call::Tone:
            output.play(step.frequencyHz, step.durationMs);
            break;
        case LoopStep::Call::End:
            output.endLoop();
            break;
        case LoopStep::Call::Timbre:
            output.setTimbre(step.timbre);
            break;
        case LoopStep::Call::EndNow: {
            std::thread piece([&output, &step] { output.playLoopPiece(step.frequencyHz, 1000); });
            // The scenario's time, not a wait for the program.
            std::this_thread::sleep_for(std::chrono::milliseconds(step.durationMs));
            output.endNow(Clock::now() + kEndNowWithin);
            piece.join();
            break;
        }
        }
    }
    (void)test;
    const std::span<const std::int16_t> samples = heard();
    loop.sounding = soundingSegments(samples);
    if (loop.marks.empty() || loop.marks.front().kind != LoopMark::Kind::Start ||
        loop.sounding.empty()) {
        return loop;
    }
    // The one continuous tone those marks make, from its first sample to
    // the end of its fade-out, rendered pitch by pitch as the output makes it.
    std::int64_t frames = 0;
    for (const LoopMark& mark : loop.marks) {
        if (mark.kind == LoopMark::Kind::End) {
            frames = mark.frame + ContinuousTone(mark.frequencyHz).fadeFrames();
        }
    }
    std::vector<std::int16_t> expected(static_cast<std::size_t>(frames));
    ContinuousTone part(loop.marks.front().frequencyHz, kToneSampleRate, loop.marks.front().timbre);
    std::int64_t from = 0;
    for (const LoopMark& mark : loop.marks) {
        if (mark.kind == LoopMark::Kind::Start) {
            continue;
        }
        const std::int64_t to = std::min(mark.frame, frames);
        part.render(from, std::span(expected).subspan(static_cast<std::size_t>(from),
                                                      static_cast<std::size_t>(to - from)));
        if (mark.kind == LoopMark::Kind::Join) {
            part.change(mark.frame, mark.frequencyHz, mark.timbre);
        } else {
            part.endAt(mark.frame);
        }
        from = to;
    }
    part.render(from, std::span(expected).subspan(static_cast<std::size_t>(from)));
    loop.match = testing::matchTone(samples, expected, loop.sounding.front().first);

    // The carrying on the fade-out replaces: the same tone with no end.
    const LoopMark& end = loop.marks.back();
    if (end.kind != LoopMark::Kind::End || loop.match.mismatches == 0) {
        return loop;
    }
    ContinuousTone carryOn(loop.marks.front().frequencyHz, kToneSampleRate,
                           loop.marks.front().timbre);
    for (const LoopMark& mark : loop.marks) {
        if (mark.kind == LoopMark::Kind::Join) {
            carryOn.change(mark.frame, mark.frequencyHz, mark.timbre);
        }
    }
    std::vector<std::int16_t> carried(static_cast<std::size_t>(kLateFadeFrames));
    carryOn.render(end.frame, carried);
    const auto recorded = [&](std::int64_t frame) -> int {
        const std::int64_t at = loop.match.offset + frame;
        return at >= 0 && at < static_cast<std::int64_t>(samples.size())
                   ? samples[static_cast<std::size_t>(at)]
                   : 0;
    };
    // Only a run of them from the fade's first frame on: what the server
    // played before the write arrived. Its first frames are the carrying on's
    // either way, within the tolerance.
    bool wrongOtherwise = false;
    while (loop.lateFadeFrames < kLateFadeFrames) {
        const std::int64_t at = end.frame + loop.lateFadeFrames;
        if (std::abs(recorded(at) - carried[static_cast<std::size_t>(loop.lateFadeFrames)]) > 2) {
            break;
        }
        wrongOtherwise =
            wrongOtherwise || std::abs(recorded(at) - expected[static_cast<std::size_t>(at)]) > 2;
        ++loop.lateFadeFrames;
    }
    if (!wrongOtherwise) {
        loop.lateFadeFrames = 0;
        return loop;
    }
    std::printf("figure: the fade-out's first %lld frames sound as the carrying on\n",
                static_cast<long long>(loop.lateFadeFrames));
    ToneMatch counted{loop.match.offset, 0, -1, 0};
    for (std::int64_t i = 0; i < frames; ++i) {
        const bool excused = i >= end.frame && i < end.frame + loop.lateFadeFrames;
        const int error = std::abs(recorded(i) - expected[static_cast<std::size_t>(i)]);
        if (!excused && error > 2) {
            ++counted.mismatches;
            counted.firstMismatch = counted.firstMismatch < 0 ? i : counted.firstMismatch;
            counted.worstError = std::max(counted.worstError, error);
        }
    }
    loop.match = counted;
    return loop;
}

constexpr std::int64_t kPiece = 48000;
// How late past the last piece's end a join may come: the tick's 10 ms and
// whatever a loaded machine adds, the server's answer and the distance kept
// from its read index (20 ms at a change of pitch).
constexpr std::int64_t kJoinWithin = 2400;
// How late past the last piece's end the fade-out may come: the tick's 10 ms,
// the server's answer, the 20 ms kept from its read index and a loaded
// machine's lateness (24 ms seen under AddressSanitizer). A fade-out that
// waited for the piece's carrying on would come 300 ms late.
constexpr std::int64_t kEndWithin = 2400;

void expectOneContinuousTone(const HeardLoop& loop, std::int64_t joinWithin, std::int64_t endWithin)
{
    ASSERT_FALSE(loop.marks.empty());
    ASSERT_EQ(loop.sounding.size(), 1u) << "the loop broke: " << describe(loop);
    EXPECT_EQ(loop.match.mismatches, 0)
        << "from frame " << loop.match.firstMismatch << ", off by up to " << loop.match.worstError;
    // One start, then each change no earlier than the last piece's end and
    // hardly later; the fade-out as soon after the last piece.
    EXPECT_EQ(loop.marks.front().kind, LoopMark::Kind::Start);
    std::int64_t lastEnd = loop.marks.front().frame + kPiece;
    for (std::size_t i = 1; i < loop.marks.size(); ++i) {
        const LoopMark& mark = loop.marks[i];
        SCOPED_TRACE("mark " + std::to_string(i));
        EXPECT_NE(mark.kind, LoopMark::Kind::Start) << "the loop started again";
        EXPECT_GE(mark.frame, lastEnd);
        EXPECT_LE(mark.frame,
                  lastEnd + (mark.kind == LoopMark::Kind::End ? endWithin : joinWithin));
        lastEnd = mark.frame + kPiece;
    }
    EXPECT_EQ(loop.marks.back().kind, LoopMark::Kind::End);
}

const std::vector<LoopStep> kLoopAndNewPitch = {
    {LoopStep::Call::Piece, 440, 1000}, {LoopStep::Call::Piece, 440, 1000},
    {LoopStep::Call::Piece, 440, 1000}, {LoopStep::Call::Piece, 330, 1000},
    {LoopStep::Call::Piece, 330, 1000}, {LoopStep::Call::End, 0, 0},
};

TEST_P(PulseToneTest, ALoopIsOneToneWithOnePhaseThroughItsPiecesAndItsChangeOfPitch)
{
    const HeardLoop loop = playLoop(*this, kLoopAndNewPitch, [this] {
        heardTones(1);
        return std::span<const std::int16_t>(m_samples);
    });
    expectOneContinuousTone(loop, kJoinWithin, kEndWithin);
}

// The timbre of each mark of a loop as the output made it.
std::vector<Timbre> timbresOf(const HeardLoop& loop)
{
    std::vector<Timbre> timbres;
    for (const LoopMark& mark : loop.marks) {
        timbres.push_back(mark.timbre);
    }
    return timbres;
}

// Every harmonic's phase goes on through the joins and the change of pitch,
// with no dip between the pieces.
TEST_P(PulseToneTest, ARichLoopIsOneToneWithOnePhaseThroughItsPiecesAndItsChangeOfPitch)
{
    using Call = LoopStep::Call;
    const HeardLoop loop = playLoop(*this,
                                    {{Call::Timbre, 0, 0, Timbre::Rich},
                                     {Call::Piece, 440, 1000},
                                     {Call::Piece, 440, 1000},
                                     {Call::Piece, 330, 1000},
                                     {Call::Piece, 330, 1000},
                                     {Call::End, 0, 0}},
                                    [this] {
                                        heardTones(1);
                                        return std::span<const std::int16_t>(m_samples);
                                    });
    expectOneContinuousTone(loop, kJoinWithin, kEndWithin);
    EXPECT_EQ(timbresOf(loop), (std::vector<Timbre>{Timbre::Rich, Timbre::Rich, Timbre::Rich,
                                                    Timbre::Rich, Timbre::Rich}));
}

// A timbre chosen while the loop carries on is heard from its next piece,
// the fundamental's phase going on.
TEST_P(PulseToneTest, ALoopTakesANewTimbreAtItsNextPieceWithThePhaseGoingOn)
{
    using Call = LoopStep::Call;
    const HeardLoop loop = playLoop(*this,
                                    {{Call::Piece, 440, 1000},
                                     {Call::Piece, 440, 1000},
                                     {Call::Timbre, 0, 0, Timbre::Rich},
                                     {Call::Piece, 440, 1000},
                                     {Call::Piece, 440, 1000},
                                     {Call::End, 0, 0}},
                                    [this] {
                                        heardTones(1);
                                        return std::span<const std::int16_t>(m_samples);
                                    });
    expectOneContinuousTone(loop, kJoinWithin, kEndWithin);
    EXPECT_EQ(timbresOf(loop), (std::vector<Timbre>{Timbre::Pure, Timbre::Pure, Timbre::Rich,
                                                    Timbre::Rich, Timbre::Rich}));
}

TEST_P(PulseToneTest, AConversionsToneInsideALoopJoinsItAsAPieceDoes)
{
    const HeardLoop loop = playLoop(*this,
                                    {{LoopStep::Call::Piece, 440, 1000},
                                     {LoopStep::Call::Tone, 880, 200},
                                     {LoopStep::Call::Piece, 880, 1000},
                                     {LoopStep::Call::End, 0, 0}},
                                    [this] {
                                        heardTones(1);
                                        return std::span<const std::int16_t>(m_samples);
                                    });
    ASSERT_EQ(loop.marks.size(), 4u);
    ASSERT_EQ(loop.sounding.size(), 1u) << describe(loop);
    EXPECT_EQ(loop.match.mismatches, 0)
        << "from frame " << loop.match.firstMismatch << "; " << describe(loop);
    // The tone is 200 ms long in the loop, the piece after it a second.
    EXPECT_LE(loop.marks[2].frame - loop.marks[1].frame, 9600 + kJoinWithin);
    EXPECT_GE(loop.marks[2].frame - loop.marks[1].frame, 9600);
}

struct EndNowCase
{
    const char* tag;
    std::vector<LoopStep> steps;
    // Where the fade-out may begin, in the loop's frames.
    std::int64_t fadeFrom;
    std::int64_t fadeTo;
};

// The program's end forced from another thread during a piece: the piece's
// call is not waited for, the loop fades out where a join would go (at once
// with most of the piece left, at its end with little left), and a tone
// asked for after it is not heard.
TEST_P(PulseToneTest, AnEndForcedDuringAPieceFadesTheLoopOutWhereAJoinWouldGo)
{
    using Call = LoopStep::Call;
    const std::vector<EndNowCase> cases = {
        {"early in the first piece: faded where the server reads",
         {{Call::EndNow, 440, 200}, {Call::Tone, 880, 200}},
         1,
         24000},
        {"late in the first piece: the piece whole, then faded",
         {{Call::EndNow, 440, 850}},
         48000,
         48000},
        {"early in the second piece: faded where the server reads",
         {{Call::Piece, 440, 1000}, {Call::EndNow, 440, 200}, {Call::Tone, 880, 200}},
         48001,
         72000},
    };
    for (const EndNowCase& row : cases) {
        SCOPED_TRACE(row.tag);
        const std::size_t from = m_recording.samples().size();
        const HeardLoop loop = playLoop(*this, row.steps, [this, from] {
            m_recording.waitFor(
                [from](std::span<const std::int16_t> s) {
                    return endsWithFinishedSound(s.subspan(from), 1);
                },
                kHeardWithin);
            m_samples = m_recording.samples();
            m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<long>(from));
            return std::span<const std::int16_t>(m_samples);
        });
        ASSERT_FALSE(loop.marks.empty());
        ASSERT_EQ(loop.sounding.size(), 1u) << describe(loop);
        EXPECT_EQ(loop.match.mismatches, 0)
            << "from frame " << loop.match.firstMismatch << "; " << describe(loop);
        ASSERT_EQ(loop.marks.back().kind, LoopMark::Kind::End) << describe(loop);
        EXPECT_GE(loop.marks.back().frame, row.fadeFrom);
        EXPECT_LE(loop.marks.back().frame, row.fadeTo);
    }
}

// A single tone under way when the end is forced is heard whole: the end
// returns, and the program may die, only once the tone's call has.
TEST_P(PulseToneTest, AnEndForcedDuringAToneLetsItEndWhole)
{
    PulseToneOutput output;
    Clock::time_point toneReturned;
    std::thread tone([&output, &toneReturned] {
        output.play(440, 200);
        toneReturned = Clock::now();
    });
    // The end comes while the tone sounds, however late a busy machine
    // starts its thread.
    const bool sounding = m_recording.waitFor(
        [](std::span<const std::int16_t> s) { return !soundingSegments(s).empty(); }, kHeardWithin);
    output.endNow(Clock::now() + kEndNowWithin);
    const Clock::time_point endReturned = Clock::now();
    tone.join();
    ASSERT_TRUE(sounding);
    // Both threads read the clock once the tone's call has let go of the
    // output, microseconds apart in either order; an end that did not wait
    // for the call returns some 150 ms before it.
    EXPECT_GE(endReturned + 1ms, toneReturned);
    const std::vector<Segment> tones = heardTones(1);
    ASSERT_EQ(tones.size(), 1u);
    expectTone(tones[0], 440, 200);
}

std::string setupName(const ::testing::TestParamInfo<ServerSetup>& param)
{
    std::string name = testing::soundServerName(param.param.kind);
    if (param.param.forcedQuantum != 0) {
        name += "Quantum" + std::to_string(param.param.forcedQuantum);
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseToneTest,
                         ::testing::Values(ServerSetup{SoundServerKind::PulseAudio, 0},
                                           ServerSetup{SoundServerKind::PipeWire, 0}),
                         setupName);

// PipeWire's graph stopped while its Pulse server answers: pieces asked for
// meanwhile do not pile up behind each other, and once the graph goes on, a
// release ends the loop at once rather than after all of them.
using StoppedGraphToneTest = PulseToneTest;

TEST_P(StoppedGraphToneTest, PiecesReplaceTheUnplayedOneAndTheReleaseEndsTheLoopSoon)
{
    const LogLines log;
    PulseToneOutput output;
    output.playLoopPiece(440, 1000);
    m_server.stopGraph(true);
    for (int i = 0; i < 3; ++i) {
        const Clock::time_point before = Clock::now();
        output.playLoopPiece(440, 1000);
        EXPECT_LT(Clock::now() - before, 1000ms + kOverrun);
    }
    m_server.stopGraph(false);
    output.endLoop();
    const std::vector<Segment> heard = heardTones(1);
    ASSERT_FALSE(heard.empty());
    // The graph that goes on again may skip a few cycles, or race through
    // what is queued, as it catches up: what counts is how long the sound
    // lasts from its first sample to its last. The first piece, and at most
    // one more with its 50 ms of carrying on and its fade: not the three asked
    // for while the graph stood still, which piled up gave 2.5 s and more.
    // The margin above 2054 ms is for the cycles a graph that catches up
    // skips, which a loaded machine (a sanitizer build) makes more of; the
    // one below 1000 ms for the cycle the graph held as it stopped, which the
    // monitor may not pass on (997 ms seen).
    const double lasted =
        static_cast<double>(heard.back().last - heard.front().first) * 1000.0 / 48000.0;
    EXPECT_GE(lasted, 950.0);
    EXPECT_LT(lasted, 2250.0) << joined(log.lines());
}

INSTANTIATE_TEST_SUITE_P(Graph, StoppedGraphToneTest,
                         ::testing::Values(ServerSetup{SoundServerKind::PipeWire, 0}), setupName);

// A live server whose sink runs behind: PipeWire's graph at the slow quanta of
// sound_servers.ini (85 and 170 ms), as power-saving set-ups and some
// Bluetooth, HDMI or USB devices run. It answers, late: nothing may be lost,
// nor the connection dropped.
using SlowSinkToneTest = PulseToneTest;

std::vector<ServerSetup> slowSinks()
{
    std::vector<ServerSetup> setups;
    for (const std::string& frames :
         testing::ServerConfig::shared().lines("pipewire", "slow-quanta")) {
        setups.push_back({SoundServerKind::PipeWire, std::stoi(frames)});
    }
    return setups;
}

TEST_P(SlowSinkToneTest, EveryToneIsHeardWholeOnOneConnection)
{
    const ExactCase cases[] = {
        {"first tone, A4", 440, 200, 0ms},
        {"at once after it, A5", 880, 200, 0ms},
        {"50 ms after it, 1000 Hz", 1000, 200, 50ms},
        {"loop piece 1, 660 Hz", 660, 1000, 0ms},
        {"loop piece 2, 262 Hz", 262, 1000, 0ms},
    };
    PulseToneOutput output;
    std::vector<std::vector<std::int16_t>> expected;
    std::vector<std::string> tags;
    std::vector<std::string> clients;
    for (const ExactCase& c : cases) {
        SCOPED_TRACE(c.tag);
        std::this_thread::sleep_for(c.pause);
        const Clock::duration took = timed(output, c.frequencyHz, c.durationMs);
        EXPECT_GE(took, std::chrono::milliseconds(c.durationMs));
        EXPECT_LT(took, std::chrono::milliseconds(c.durationMs) + kOverrun);
        expected.push_back(synthesizeTone(c.frequencyHz, c.durationMs));
        tags.emplace_back(c.tag);
        if (clients.empty()) {
            clients = ourClients();
        }
    }
    expectSampleExact(expected, tags);
    ASSERT_EQ(clients.size(), 1u);
    EXPECT_EQ(ourClients(), clients) << "the output connected again";
}

TEST_P(SlowSinkToneTest, ALoopIsOneToneWithOnePhaseThroughItsPiecesAndItsChangeOfPitch)
{
    const HeardLoop loop = playLoop(*this, kLoopAndNewPitch, [this] {
        heardTones(1);
        return std::span<const std::int16_t>(m_samples);
    });
    // The fade-out, as the joins, a graph cycle later at most.
    expectOneContinuousTone(loop, kJoinWithin + GetParam().forcedQuantum,
                            kEndWithin + GetParam().forcedQuantum);
}

// A join is written over what is queued, a little past the read index, and
// the rest of it is made while the server plays on. Made slowly here (a
// loaded machine): the server reads whole cycles in the meantime, which the
// join's first write must fill, or they sound as silence in the tone.
TEST_P(SlowSinkToneTest, AJoinWrittenOverWhatIsQueuedKeepsTheToneWhileItsRestIsMade)
{
    constexpr std::int64_t kJoinFrames = 48000;
    constexpr auto kSlowRest = 200ms;
    ContinuousTone tone(440);
    const std::int64_t fade = tone.fadeFrames();
    std::int64_t lastJoin = 0;
    PulseSession session("libpulse.so.0");
    ASSERT_TRUE(session.startLoop());
    {
        // The writes reach the server once the lock is given up, as each write's
        // waits do.
        const PulseSession::Lock lock(session);
        ASSERT_TRUE(session.connect(Clock::now() + 5s));
        ToneWriter writer;
        tone.endAt(kJoinFrames);
        ASSERT_TRUE(writer.write(
            session,
            [&](std::int64_t first, std::span<std::int16_t> out) { tone.render(first, out); },
            kJoinFrames + fade, 0, PulseSession::Seek::OnRead, Clock::now() + 5s));
        // Where the tone's first frame lies in the stream: all that was written
        // and the silence after it end at the write index.
        ASSERT_TRUE(session.answers(Clock::now() + 1s));
        ASSERT_TRUE(session.indices());
        const std::int64_t origin =
            session.indices()->write - (kJoinFrames + fade + kLargestCycleFrames);
        for (int join = 0; join < 3; ++join) {
            SCOPED_TRACE("join " + std::to_string(join));
            ASSERT_TRUE(session.sleepUntil(Clock::now() + 300ms));
            ASSERT_TRUE(session.answers(Clock::now() + 1s));
            const std::optional<StreamIndices> said = session.indices();
            ASSERT_TRUE(said);
            const std::int64_t at = said->read + kJoinAheadFrames;
            lastJoin = at - origin;
            tone.endAt(lastJoin + kJoinFrames);
            bool slowed = false;
            const FrameSource source = [&](std::int64_t first, std::span<std::int16_t> out) {
                if (first > 0 && !slowed) {
                    slowed = true;
                    std::this_thread::sleep_for(kSlowRest);
                }
                tone.render(lastJoin + first, out);
            };
            ASSERT_TRUE(writer.write(session, source, kJoinFrames + fade, at,
                                     PulseSession::Seek::At, Clock::now() + 5s));
            ASSERT_TRUE(slowed);
        }
    }
    const std::vector<Segment> heard = heardTones(1);
    ASSERT_EQ(heard.size(), 1u) << "the tone broke into " << heard.size();
    std::vector<std::int16_t> expected(static_cast<std::size_t>(lastJoin + kJoinFrames + fade));
    tone.render(0, expected);
    const ToneMatch match = testing::matchTone(m_samples, expected, heard[0].first);
    EXPECT_EQ(match.mismatches, 0)
        << "from frame " << match.firstMismatch << ", off by up to " << match.worstError;
}

INSTANTIATE_TEST_SUITE_P(Quanta, SlowSinkToneTest, ::testing::ValuesIn(slowSinks()), setupName);

} // namespace
} // namespace diapason
