// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The waveOut output under Wine, heard: Wine plays it through a private
// PulseAudio whose null sink parec records into a file on the Linux side
// (tests/e2e/with_sound.py), which these tests read as it grows.

#include "waveout/tonewaveout.h"

#include "soundlog.h"
#include "toneanalysis.h"
#include "tonesynth.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace diapason::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The monitor's recording, read as parec writes it. When each frame arrived
// is taken from how the file grows, looked at every millisecond: the figures
// that come from it include parec's own latency (5 ms).
class Recording
{
public:
    Recording() : m_path(environment("DIAPASON_RECORDING"))
    {
        m_watcher = std::thread([this] {
            while (!m_stop) {
                const std::int64_t now = frames();
                {
                    const std::lock_guard lock(m_mutex);
                    if (m_growth.empty() || m_growth.back().frames < now) {
                        m_growth.push_back({now, Clock::now()});
                    }
                }
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    ~Recording()
    {
        m_stop = true;
        m_watcher.join();
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    bool available() const { return !m_path.empty() && frames() > 0; }
    const std::string& path() const { return m_path; }

    std::int64_t frames() const
    {
        std::ifstream file(m_path, std::ios::binary | std::ios::ate);
        return file ? static_cast<std::int64_t>(file.tellg()) / 2 : 0;
    }

    // From `first` to what has been written so far.
    std::vector<std::int16_t> from(std::int64_t first) const
    {
        std::ifstream file(m_path, std::ios::binary);
        file.seekg(first * 2);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto low = static_cast<unsigned char>(bytes[2 * i]);
            const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        }
        return samples;
    }

    // The samples from `first` once done() holds of them; empty at the timeout.
    std::vector<std::int16_t>
    waitFor(std::int64_t first, const std::function<bool(const std::vector<std::int16_t>&)>& done,
            Clock::duration timeout = 10s) const
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        for (;;) {
            std::vector<std::int16_t> samples = from(first);
            if (done(samples)) {
                return samples;
            }
            if (Clock::now() >= deadline) {
                return {};
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    // Until every sound from `first` on has ended and `count` of them are there.
    std::vector<std::int16_t> waitForSounds(std::int64_t first, int count) const
    {
        return waitFor(first, [count](const std::vector<std::int16_t>& s) {
            return endsWithFinishedSound(s, count);
        });
    }

    Clock::time_point arrivalOf(std::int64_t frame) const
    {
        const std::lock_guard lock(m_mutex);
        for (const Growth& growth : m_growth) {
            if (growth.frames > frame) {
                return growth.at;
            }
        }
        return Clock::time_point::max();
    }

private:
    struct Growth
    {
        std::int64_t frames;
        Clock::time_point at;
    };
    std::string m_path;
    std::thread m_watcher;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Growth> m_growth;
};

// Stops the sound server and lets it go on, through with_sound.py's control
// directory: a frozen server answers nothing, as a hung device would not.
bool control(const char* request, bool make)
{
    const std::string dir = environment("DIAPASON_CONTROL");
    const std::string file = dir + "\\" + request;
    if (make) {
        std::ofstream(file).put('\n');
    } else {
        std::remove(file.c_str());
    }
    const std::string answer = dir + "\\frozen";
    const Clock::time_point deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
        if (std::ifstream(answer).good() == make) {
            return true;
        }
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

class WaveOutTone : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Why a tone was silent, in the test's output.
        setSoundLog([](std::string_view line) {
            std::printf("sound: %.*s\n", static_cast<int>(line.size()), line.data());
        });
    }
    static void TearDownTestSuite() { setSoundLog(nullptr); }

    void SetUp() override
    {
        ASSERT_TRUE(m_recording.available()) << "no recording at \"" << m_recording.path()
                                             << "\": run under tests/e2e/with_sound.py";
        ASSERT_TRUE(m_output.waitUntilOpen(5s)) << "no device opened";
    }

    static WaveOutToneOutput::Options openAtOnce()
    {
        WaveOutToneOutput::Options options;
        options.openAtOnce = true;
        return options;
    }

    Recording m_recording;
    WaveOutToneOutput m_output{openAtOnce()};
};

struct ToneRow
{
    const char* tag;
    std::int32_t frequencyHz;
    std::int32_t durationMs;
};

constexpr ToneRow kTones[] = {
    {"A4 for 200 ms", 440, 200},
    {"below what Beep sounds, 20 Hz", 20, 250},
    {"a bass's low E, 41 Hz", 41, 300},
    {"above what Beep sounds, 20 kHz", 20000, 100},
    {"shorter than its two fades, 3 ms", 1000, 3},
    {"longer than what stays queued, 1.5 s", 1000, 1500},
};

TEST_F(WaveOutTone, EachToneIsRecordedSampleForSampleAndTheCallLastsItsDuration)
{
    for (const ToneRow& row : kTones) {
        SCOPED_TRACE(row.tag);
        const std::int64_t first = m_recording.frames();
        const Clock::time_point called = Clock::now();
        m_output.play(row.frequencyHz, row.durationMs);
        const Clock::duration took = Clock::now() - called;

        EXPECT_GE(ms(took), row.durationMs);
        EXPECT_LE(ms(took), row.durationMs + 250.0);

        const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 1);
        if (recorded.empty()) {
            ADD_FAILURE() << "the tone never finished in the recording";
            continue;
        }
        const std::vector<std::int16_t> expected = synthesizeTone(row.frequencyHz, row.durationMs);
        const std::vector<ToneMatch> matches = matchTones(recorded, {expected});
        if (matches.size() != 1) {
            ADD_FAILURE() << "the tone is not in the recording";
            continue;
        }
        EXPECT_EQ(matches[0].mismatches, 0) << "first at frame " << matches[0].firstMismatch
                                            << ", worst " << matches[0].worstError << " LSB";
        EXPECT_EQ(soundingSegments(recorded).size(), 1u);
        const double firstSample = ms(m_recording.arrivalOf(first + matches[0].offset) - called);
        std::printf("figure: %s: call to first sample %.1f ms, call took duration + %.1f ms\n",
                    row.tag, firstSample, ms(took) - row.durationMs);
    }
}

TEST_F(WaveOutTone, ToneThatCannotSoundIsSilenceThatTakesNoTime)
{
    for (const UnsoundableRequest& row : kUnsoundable) {
        SCOPED_TRACE(row.tag);
        const std::int64_t first = m_recording.frames();
        const Clock::time_point called = Clock::now();
        m_output.play(row.frequencyHz, row.durationMs);
        m_output.playLoopPiece(row.frequencyHz, row.durationMs);
        EXPECT_LT(ms(Clock::now() - called), 50.0);
        // 100 ms of recording after the call: nothing in it.
        const std::vector<std::int16_t> recorded = m_recording.waitFor(
            first, [](const std::vector<std::int16_t>& s) { return s.size() >= 4800; });
        ASSERT_FALSE(recorded.empty());
        EXPECT_TRUE(soundingSegments(recorded).empty());
    }
}

struct TwoTonesRow
{
    const char* tag;
    std::int32_t firstHz;
    std::int32_t secondHz;
};

constexpr TwoTonesRow kTwoTones[] = {
    {"same pitch", 440, 440},
    {"another pitch", 440, 880},
};

TEST_F(WaveOutTone, TwoTonesOneAfterTheOtherKeepTwoMillisecondsOfSilenceBetweenThem)
{
    for (const TwoTonesRow& row : kTwoTones) {
        SCOPED_TRACE(row.tag);
        const std::int64_t first = m_recording.frames();
        m_output.play(row.firstHz, 100);
        m_output.play(row.secondHz, 100);
        const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 2);
        ASSERT_FALSE(recorded.empty());
        const std::vector<ToneMatch> matches = matchTones(
            recorded, {synthesizeTone(row.firstHz, 100), synthesizeTone(row.secondHz, 100)});
        ASSERT_EQ(matches.size(), 2u);
        EXPECT_EQ(matches[0].mismatches, 0);
        EXPECT_EQ(matches[1].mismatches, 0);
        // 4800 frames each; 96 frames are 2 ms.
        const std::int64_t gap = matches[1].offset - (matches[0].offset + 4800);
        EXPECT_GE(gap, 96);
        std::printf("figure: two tones, %s: %.2f ms from one to the other\n", row.tag,
                    static_cast<double>(gap) / 48.0);
    }
}

// Rising zero crossings, each placed between the samples either side.
std::vector<double> risingCrossings(const std::vector<std::int16_t>& s, std::int64_t from,
                                    std::int64_t to)
{
    std::vector<double> crossings;
    for (std::int64_t i = std::max<std::int64_t>(from, 1); i < to; ++i) {
        const auto before = static_cast<double>(s[static_cast<std::size_t>(i - 1)]);
        const auto after = static_cast<double>(s[static_cast<std::size_t>(i)]);
        if (before < 0 && after >= 0) {
            crossings.push_back(static_cast<double>(i - 1) + before / (before - after));
        }
    }
    return crossings;
}

int peak(const std::vector<std::int16_t>& s, std::int64_t from, std::int64_t to)
{
    int largest = 0;
    for (std::int64_t i = from; i < to; ++i) {
        largest = std::max(largest, std::abs(static_cast<int>(s[static_cast<std::size_t>(i)])));
    }
    return largest;
}

TEST_F(WaveOutTone, LoopPiecesJoinIntoOneToneThatCarriesOnUntilTheLoopEndsAndThenFadesOut)
{
    const std::int64_t first = m_recording.frames();
    std::vector<double> pieceCalls;
    auto piece = [&](std::int32_t frequencyHz) {
        const Clock::time_point called = Clock::now();
        m_output.playLoopPiece(frequencyHz, 100);
        pieceCalls.push_back(ms(Clock::now() - called));
    };
    piece(440);
    piece(440);
    piece(440);
    piece(660);
    // A piece that comes late finds the tone still sounding: the call
    // returned 100 ms before its piece was all queued, and the loop carries
    // on for the 150 ms after that.
    std::this_thread::sleep_for(250ms);
    piece(660);
    // A tone asked for during the loop joins it as a piece does.
    m_output.play(440, 100);
    m_output.endLoop();
    const Clock::time_point ended = Clock::now();

    const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 1);
    ASSERT_FALSE(recorded.empty());
    const std::vector<Segment> segments = soundingSegments(recorded);
    ASSERT_EQ(segments.size(), 1u) << "a gap in the loop";
    const Segment loop = segments[0];
    // At least the six pieces and the late one's wait (750 ms), which the
    // device hears in its blocks of 5 ms: a device thread woken late on a
    // loaded machine leaves up to two of them of the carried-on tone
    // unwritten when the late piece comes (743.7 ms seen, 753.8 ms as a rule).
    EXPECT_GE(loop.milliseconds(), 740.0);

    // It starts as a tone of its pitch does, fade included.
    std::vector<std::int16_t> start = synthesizeTone(440, 1000);
    start.resize(960);
    const ToneMatch match = matchTone(recorded, start, loop.first);
    EXPECT_EQ(match.mismatches, 0) << "worst " << match.worstError << " LSB";

    // No dip: past the fade in, every stretch of a period at 440 Hz reaches
    // the tone's full amplitude (8192) until the fade out.
    const std::int64_t steadyFrom = match.offset + 192;
    const std::int64_t steadyTo = loop.last - 192;
    for (std::int64_t at = steadyFrom; at + 110 < steadyTo; at += 110) {
        ASSERT_GE(peak(recorded, at, at + 110), 8150) << "a dip at frame " << at - match.offset;
    }
    // Each period lasts what one at 440 Hz (109.09 frames) or at 660 Hz
    // (72.73 frames) does, but for one between them at each change of pitch.
    const std::vector<double> crossings = risingCrossings(recorded, steadyFrom, steadyTo);
    int at440 = 0;
    int at660 = 0;
    int between = 0;
    for (std::size_t i = 1; i < crossings.size(); ++i) {
        const double period = crossings[i] - crossings[i - 1];
        if (std::abs(period - 109.09) < 0.5) {
            ++at440;
        } else if (std::abs(period - 72.73) < 0.5) {
            ++at660;
        } else if (period > 72.73 && period < 109.09) {
            ++between;
        } else {
            ADD_FAILURE() << "a period of " << period << " frames at frame "
                          << crossings[i - 1] - static_cast<double>(match.offset);
        }
    }
    EXPECT_GT(at440, 100);
    EXPECT_GT(at660, 100);
    EXPECT_LE(between, 2);
    // No phase jump: a sine's samples follow s[n+1] = 2 cos(w) s[n] - s[n-1].
    // At a change of pitch whose phase carries on, what is left over stays
    // under 8192 * (w660 - w440), 236; a jump of a tenth of a turn leaves
    // some 5000.
    constexpr double kTwoCos440 = 1.996684; // 2 cos(2 pi 440 / 48000)
    constexpr double kTwoCos660 = 1.992541; // 2 cos(2 pi 660 / 48000)
    for (std::int64_t n = steadyFrom + 1; n + 1 < steadyTo; ++n) {
        const auto at = [&](std::int64_t i) {
            return static_cast<double>(recorded[static_cast<std::size_t>(i)]);
        };
        const double left440 = at(n + 1) - kTwoCos440 * at(n) + at(n - 1);
        const double left660 = at(n + 1) - kTwoCos660 * at(n) + at(n - 1);
        ASSERT_LE(std::min(std::abs(left440), std::abs(left660)), 300.0)
            << "a jump at frame " << n - match.offset;
    }

    // The end fades out over 4 ms: full just before, almost nothing in its
    // last two thirds of a millisecond.
    EXPECT_GE(peak(recorded, loop.last - 400, loop.last - 250), 8150);
    EXPECT_LE(peak(recorded, loop.last - 31, loop.last + 1), 1000);

    const double tail = ms(m_recording.arrivalOf(first + loop.last) - ended);
    for (std::size_t i = 0; i < pieceCalls.size(); ++i) {
        // The first two pieces end, queued, before their length has passed:
        // a call returns 200 ms before its piece has played (what is queued
        // ahead of the device, and the window's time to come back). Each
        // after them lasts a piece, give or take how unevenly the device
        // reports blocks played (Wine's in periods of 10 ms), but for the
        // late one, which waits for nothing.
        if (i > 1 && i != 4) {
            EXPECT_GE(pieceCalls[i], 85.0) << "piece " << i;
        }
        EXPECT_LE(pieceCalls[i], 350.0) << "piece " << i;
        std::printf("figure: loop piece %zu of 100 ms: the call took %.1f ms\n", i, pieceCalls[i]);
    }
    std::printf("figure: loop of %.1f ms; endLoop to the fade's last sample %.1f ms\n",
                loop.milliseconds(), tail);
}

constexpr ToneRow kRichTones[] = {
    {"rich A4, eight harmonics", 440, 200},
    {"rich E2", 82, 300},
    {"rich 5 kHz, four harmonics", 5000, 100},
};

TEST_F(WaveOutTone, ARichToneIsRecordedSampleForSampleAsItWasMade)
{
    m_output.setTimbre(Timbre::Rich);
    for (const ToneRow& row : kRichTones) {
        SCOPED_TRACE(row.tag);
        const std::int64_t first = m_recording.frames();
        m_output.play(row.frequencyHz, row.durationMs);
        const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 1);
        ASSERT_FALSE(recorded.empty()) << "the tone never finished in the recording";
        const std::vector<ToneMatch> matches = matchTones(
            recorded,
            {synthesizeTone(row.frequencyHz, row.durationMs, kToneSampleRate, Timbre::Rich)});
        ASSERT_EQ(matches.size(), 1u) << "the tone is not in the recording";
        EXPECT_EQ(matches[0].mismatches, 0) << "first at frame " << matches[0].firstMismatch
                                            << ", worst " << matches[0].worstError << " LSB";
    }
}

// The rich loop of 440 Hz changed to 660 Hz at frame `change` (none when
// negative) and faded out from `end` (none when negative), `length` frames.
std::vector<std::int16_t> richLoop(std::int64_t change, std::int64_t end, std::int64_t length)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(length));
    ContinuousTone tone(440, kToneSampleRate, Timbre::Rich);
    const std::int64_t before = change < 0 ? length : std::min(change, length);
    tone.render(0, std::span(samples).first(static_cast<std::size_t>(before)));
    if (change >= 0) {
        tone.change(change, 660, Timbre::Rich);
    }
    if (end >= 0) {
        tone.endAt(end);
    }
    tone.render(before, std::span(samples).subspan(static_cast<std::size_t>(before)));
    return samples;
}

// The device joins the pieces where it has rendered to, which the recording
// tells: the loop heard is a rich tone of 440 Hz changed to 660 Hz at one
// frame and faded out from a later one, every sample of it, which leaves
// room for no dip and no jump in any harmonic's phase.
TEST_F(WaveOutTone, ARichLoopIsOneToneWithEveryHarmonicsPhaseGoingOn)
{
    m_output.setTimbre(Timbre::Rich);
    const std::int64_t first = m_recording.frames();
    for (const std::int32_t hz : {440, 440, 440, 660, 660}) {
        m_output.playLoopPiece(hz, 100);
    }
    m_output.endLoop();
    const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 1);
    ASSERT_FALSE(recorded.empty());
    const std::vector<Segment> segments = soundingSegments(recorded);
    ASSERT_EQ(segments.size(), 1u) << "a gap in the loop";
    std::vector<std::int16_t> start = synthesizeTone(440, 1000, kToneSampleRate, Timbre::Rich);
    start.resize(960);
    const std::int64_t origin = matchTone(recorded, start, segments[0].first).offset;
    const std::int64_t length = segments[0].last + 200 - origin;

    // Where a candidate first parts from the recording by more than the
    // rounding, and how many of its frames do.
    struct Parting
    {
        std::int64_t first;
        std::int64_t count;
    };
    const auto partsAt = [&](const std::vector<std::int16_t>& expected) {
        Parting parting{static_cast<std::int64_t>(expected.size()), 0};
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(expected.size()); ++i) {
            const std::int64_t at = origin + i;
            const int heard = at < static_cast<std::int64_t>(recorded.size())
                                  ? recorded[static_cast<std::size_t>(at)]
                                  : 0;
            if (std::abs(heard - expected[static_cast<std::size_t>(i)]) > 2) {
                parting.first = std::min(parting.first, i);
                ++parting.count;
            }
        }
        return parting;
    };
    // The new pitch's first frames still have nearly the old one's phase:
    // the change is a few frames before the first that differs.
    const std::int64_t parted = partsAt(richLoop(-1, -1, length)).first;
    std::int64_t change = -1;
    for (std::int64_t at = parted; at >= std::max<std::int64_t>(0, parted - 16); --at) {
        if (partsAt(richLoop(at, -1, length)).first > parted + 480) {
            change = at;
            break;
        }
    }
    ASSERT_GE(change, 0) << "no change of pitch with the phase going on near frame " << parted;
    // Three pieces of 100 ms at 440 Hz, then two at 660 Hz.
    EXPECT_GE(change, 14400 - 480);
    // The fade-out's first frames are nearly full level too.
    const std::int64_t fades = partsAt(richLoop(change, -1, length)).first;
    std::int64_t end = -1;
    std::int64_t mismatches = length;
    for (std::int64_t at = fades; at >= std::max<std::int64_t>(change, fades - 48); --at) {
        const std::int64_t count = partsAt(richLoop(change, at, length)).count;
        if (count < mismatches) {
            mismatches = count;
            end = at;
        }
    }
    EXPECT_EQ(mismatches, 0) << "the loop is not one rich tone; it fades from frame " << end;
    EXPECT_GE(end - change, 9600 - 480);
    std::printf("figure: rich loop: 660 Hz from frame %lld, the fade-out from frame %lld\n",
                static_cast<long long>(change), static_cast<long long>(end));
}

struct LoopEndRow
{
    const char* tag;
    int pieces;
    std::int32_t pieceMs;
    // From the last piece's return to endLoop: none, the window's tick, or
    // a window that first takes what was typed during the piece.
    std::chrono::milliseconds wait;
    // Ended by a piece that cannot sound (a tick whose frequency is out of
    // range) rather than by endLoop.
    bool byUnsoundablePiece = false;
};

constexpr LoopEndRow kLoopEnds[] = {
    {"ended as the last of three pieces returns", 3, 300, 0ms},
    {"ended a tick after the last of three pieces", 3, 300, 10ms},
    {"ended a tick after the first piece", 1, 1000, 10ms},
    {"ended 80 ms after the first piece, by a window busy with keys", 1, 1000, 80ms},
    {"ended 150 ms after the first piece, by a window late", 1, 1000, 150ms},
    {"ended by a piece that cannot sound", 3, 300, 10ms, true},
    {"never ended: it carries on 300 ms and fades out by itself", 1, 1000, 700ms},
};

TEST_F(WaveOutTone, LoopFadesOutWithinTwentyMillisecondsOfItsLastPiecesEnd)
{
    for (const LoopEndRow& row : kLoopEnds) {
        SCOPED_TRACE(row.tag);
        double waited = 0.0;
        std::vector<Segment> segments;
        // Wine now and then stalls a device it starts again for longer than
        // the silence that starts the loop leaves it, which is heard as a
        // gap: once, which is said, and the row is played again. A seam of
        // the loop itself would be heard both times.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const std::int64_t first = m_recording.frames();
            for (int i = 0; i < row.pieces; ++i) {
                m_output.playLoopPiece(440, row.pieceMs);
            }
            const Clock::time_point returned = Clock::now();
            std::this_thread::sleep_for(row.wait);
            if (row.byUnsoundablePiece) {
                m_output.playLoopPiece(30000, 300);
            } else {
                m_output.endLoop();
            }
            // A loaded machine may sleep longer than asked.
            waited = ms(Clock::now() - returned);

            const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 1);
            ASSERT_FALSE(recorded.empty());
            segments = soundingSegments(recorded);
            if (segments.size() == 1u) {
                break;
            }
            std::printf("figure: %s: a gap in the loop at frame %lld, played again\n", row.tag,
                        static_cast<long long>(segments[0].last));
            // What comes after the gap ends before the row is played again.
            m_recording.waitForSounds(first, static_cast<int>(segments.size()) + 1);
        }
        ASSERT_EQ(segments.size(), 1u) << "a gap in the loop, twice";
        // The pieces, whose fade-in and fade-out feet fall under the
        // threshold, then the fade-out of 4 ms. A call returns 100 ms before
        // its piece is all queued: the loop carries on only for what the
        // wait took beyond that, 300 ms at most, and at most 15 ms more (a
        // period of Wine's, 10 ms, which it reports played at once, and a
        // block being queued).
        const double pieces = row.pieces * row.pieceMs;
        const double late = std::min(300.0, std::max(0.0, waited - 100.0));
        EXPECT_GE(segments[0].milliseconds(), pieces - 1.5);
        EXPECT_LE(segments[0].milliseconds(), pieces + late + 15.0 + 4.0)
            << "waited " << waited << " ms";
        std::printf("figure: %s: the fade-out's end %.1f ms after the pieces', %.1f after the "
                    "wait\n",
                    row.tag, segments[0].milliseconds() - pieces,
                    segments[0].milliseconds() - pieces - waited);
    }
}

TEST_F(WaveOutTone, ToneAfterTheLoopHasEndedIsAToneOfItsOwn)
{
    const std::int64_t first = m_recording.frames();
    m_output.playLoopPiece(660, 100);
    m_output.endLoop();
    m_output.play(440, 100);
    const std::vector<std::int16_t> recorded = m_recording.waitForSounds(first, 2);
    ASSERT_FALSE(recorded.empty());
    const std::vector<Segment> segments = soundingSegments(recorded);
    ASSERT_EQ(segments.size(), 2u) << "the tone ran on from the loop";
    const std::vector<std::int16_t> tone = synthesizeTone(440, 100);
    const ToneMatch match = matchTone(recorded, tone, segments[1].first, segments[0].last + 1);
    EXPECT_EQ(match.mismatches, 0) << "worst " << match.worstError << " LSB";
    // The loop's fade ends with a zero, then 2 ms at least before the tone.
    EXPECT_GE(match.offset - segments[0].last, 96);
}

TEST_F(WaveOutTone, ServerThatStopsAnsweringCostsABoundedWaitAndTheToneComesBackAfter)
{
    m_output.play(440, 50);
    ASSERT_TRUE(control("freeze", true));
    for (const std::int32_t durationMs : {300, 100, 100}) {
        const Clock::time_point called = Clock::now();
        m_output.play(440, durationMs);
        const double took = ms(Clock::now() - called);
        EXPECT_GE(took, durationMs);
        EXPECT_LE(took, durationMs + 250.0);
        std::printf("figure: server frozen, tone of %d ms: the call took %.1f ms\n", durationMs,
                    took);
    }
    ASSERT_TRUE(control("freeze", false));
    // What was queued when it froze may play once it goes on: the tone
    // looked for is the next one, of its own pitch.
    const Clock::time_point deadline = Clock::now() + 10s;
    bool heard = false;
    while (!heard && Clock::now() < deadline) {
        const std::int64_t first = m_recording.frames();
        m_output.play(1000, 200);
        const std::vector<std::int16_t> recorded = m_recording.waitFor(
            first, [](const std::vector<std::int16_t>& s) { return s.size() >= 24000; });
        for (const Segment& segment : soundingSegments(recorded)) {
            const auto begin = recorded.begin() + segment.first;
            const std::vector<std::int16_t> part(begin, begin + segment.frames());
            heard = heard || (segment.milliseconds() > 190.0 &&
                              std::abs(zeroCrossingFrequency(part) - 1000.0) < 2.0);
        }
    }
    EXPECT_TRUE(heard) << "no tone once the server went on";
}

// A program of the build, as Windows finds it: the path CTest gives is the
// Linux one, which Wine shows on drive Z.
std::wstring windowsPath(const std::string& path)
{
    std::wstring wide = path.starts_with('/') ? L"Z:" : L"";
    for (const char c : path) {
        wide += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    return wide;
}

// A console program run to its end: what it printed, its exit status and
// when it had exited; exitCode -1 when it did not start or did not end.
struct ConsoleRun
{
    std::string output;
    long exitCode = -1;
    Clock::time_point started;
    Clock::time_point exited;
};

ConsoleRun runConsole(const std::wstring& program, const std::wstring& arguments)
{
    ConsoleRun run;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return run;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    run.started = Clock::now();
    const bool created = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
    ::CloseHandle(writeEnd);
    if (!created) {
        ::CloseHandle(readEnd);
        return run;
    }
    const bool ended = ::WaitForSingleObject(process.hProcess, 20'000) == WAIT_OBJECT_0;
    run.exited = Clock::now();
    DWORD code = 0;
    if (ended && ::GetExitCodeProcess(process.hProcess, &code)) {
        run.exitCode = static_cast<long>(code);
    } else {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, 5'000);
    }
    // What it printed fits in the pipe; read without waiting for the pipe's
    // end, which Wine's console host may hold after the program has gone.
    DWORD available = 0;
    while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        char buffer[256];
        DWORD got = 0;
        if (!::ReadFile(readEnd, buffer, std::min<DWORD>(available, sizeof buffer), &got,
                        nullptr) ||
            got == 0) {
            break;
        }
        run.output.append(buffer, got);
    }
    ::CloseHandle(readEnd);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

// diapason.com as cmd.exe runs it (CTest names it in DIAPASON_CONSOLE): the
// program exits once its tone has been played, and none of it is lost.
TEST(WaveOutConsole, PlayAnswersSoundsTheWholeToneAndExitsAfterIt)
{
    Recording recording;
    ASSERT_TRUE(recording.available())
        << "no recording at \"" << recording.path() << "\": run under tests/e2e/with_sound.py";
    const std::string console = environment("DIAPASON_CONSOLE");
    ASSERT_FALSE(console.empty()) << "DIAPASON_CONSOLE names no program";
    const std::int64_t first = recording.frames();
    const ConsoleRun run = runConsole(windowsPath(console), L"--freq 466 --play");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.substr(0, 3), "Bb4") << run.output;

    const std::vector<std::int16_t> recorded = recording.waitForSounds(first, 1);
    ASSERT_FALSE(recorded.empty())
        << "no tone in the recording, " << soundingSegments(recording.from(first)).size()
        << " sounds begun; the program ran " << ms(run.exited - run.started)
        << " ms and wrote: " << run.output;
    const std::vector<Segment> segments = soundingSegments(recorded);
    ASSERT_EQ(segments.size(), 1u);
    // The whole of it, 9600 frames, each as the synthesis made it.
    const std::vector<std::int16_t> expected = synthesizeTone(466, 200);
    const ToneMatch match = matchTone(recorded, expected, segments[0].first);
    EXPECT_EQ(match.mismatches, 0)
        << "first at frame " << match.firstMismatch << ", worst " << match.worstError << " LSB";
    EXPECT_GE(segments[0].frames(), 9600 - 2 * 48);
    EXPECT_LE(segments[0].frames(), 9600);
    // Its last sample reached the recording before the program had gone,
    // give or take parec's latency (5 ms) and the look at the file's growth.
    const Clock::time_point lastHeard = recording.arrivalOf(first + match.offset + 9599);
    EXPECT_LE(ms(lastHeard - run.exited), 30.0);
    std::printf("figure: --play: the program ran %.1f ms; its tone's last sample arrived %.1f ms "
                "before it had exited\n",
                ms(run.exited - run.started), ms(run.exited - lastHeard));
}

// The console's one tone, asked at once, while the device the output began
// to open at its start is opened by the system late (on a busy machine
// Wine's opening outlasts the start-up budget with its warm-up): it waits
// for the device it was given rather than be silence. The system's opening
// is made late here by the log's line that says it, held 900 ms.
TEST(WaveOutConsole, AToneAtStartWaitsForADeviceOpenedLate)
{
    Recording recording;
    ASSERT_TRUE(recording.available())
        << "no recording at \"" << recording.path() << "\": run under tests/e2e/with_sound.py";
    setSoundLog([](std::string_view line) {
        std::printf("sound: %.*s\n", static_cast<int>(line.size()), line.data());
        if (line == "waveOut: device open") {
            std::this_thread::sleep_for(900ms);
        }
    });
    struct LogReset
    {
        ~LogReset() { setSoundLog(nullptr); }
    } reset;
    const std::int64_t first = recording.frames();
    WaveOutToneOutput::Options options;
    options.openAtOnce = true;
    WaveOutToneOutput output(options);
    output.play(466, 200);

    const std::vector<std::int16_t> recorded = recording.waitForSounds(first, 1);
    ASSERT_FALSE(recorded.empty()) << "the tone was silence";
    const std::vector<Segment> segments = soundingSegments(recorded);
    ASSERT_EQ(segments.size(), 1u);
    const ToneMatch match = matchTone(recorded, synthesizeTone(466, 200), segments[0].first);
    EXPECT_EQ(match.mismatches, 0)
        << "first at frame " << match.firstMismatch << ", worst " << match.worstError << " LSB";
}

// Run with no sound server to reach (see tests/windows/CMakeLists.txt).
TEST(WaveOutNoDevice, ToneIsSilenceOfItsLength)
{
    WaveOutToneOutput::Options options;
    options.openAtOnce = true;
    WaveOutToneOutput output(options);
    ASSERT_FALSE(output.waitUntilOpen(5s)) << "a device opened: the test needs none";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first tone" : "the next, tried again");
        const Clock::time_point called = Clock::now();
        output.play(440, 200);
        const double tone = ms(Clock::now() - called);
        EXPECT_GE(tone, 200.0);
        EXPECT_LE(tone, 250.0);
        const Clock::time_point pieceCalled = Clock::now();
        output.playLoopPiece(440, 100);
        output.endLoop();
        const double pieceTook = ms(Clock::now() - pieceCalled);
        EXPECT_GE(pieceTook, 100.0);
        EXPECT_LE(pieceTook, 150.0);
        std::printf("figure: no device: a tone of 200 ms took %.1f ms\n", tone);
    }
}

} // namespace
} // namespace diapason::testing
