// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tonetimed.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace diapason {

// Sounds tones on the user's PulseAudio server, or on PipeWire's, which speaks
// the same protocol. libpulse is opened and the connection made at the first
// tone, and kept; while the library is missing or no server answers, or when
// the server dies or freezes, a tone is silence of the same length and both
// are tried again at the next one. However the server behaves, a call returns
// within its duration + 250 ms; a server that answers but plays late keeps
// the end of a tone, which plays on after the call. Loop pieces join into one
// tone: each is written with a carrying on at its pitch, which the next piece
// overwrites from where it joins, the phase going on, and which fades out by
// itself when no piece comes.
class PulseToneOutput final : public TimedToneOutput
{
public:
    // Frames [first, first + out.size()) of a tone of `total` frames.
    using Synthesis = std::function<void(std::int32_t frequencyHz, std::int64_t total,
                                         std::int64_t first, std::span<std::int16_t> out)>;

    // Where the loop's pitch starts, changes or fades out, in frames from
    // the loop's first.
    struct LoopMark
    {
        enum class Kind { Start, Join, End } kind;
        std::int64_t frame;
        std::int32_t frequencyHz;
        Timbre timbre = Timbre::Pure;
    };

    struct Options
    {
        // The name dlopen is given.
        std::string library = "libpulse.so.0";
        // A single tone's samples: synthesizeToneFrames in the timbre set
        // unless a test has its own.
        Synthesis synthesis;
        // Told of each mark as the loop's samples are made, on the caller's
        // thread: how a test rebuilds the tone that should be heard.
        std::function<void(const LoopMark&)> loopMarks;
    };

    PulseToneOutput();
    explicit PulseToneOutput(Options options);
    ~PulseToneOutput() override;
    PulseToneOutput(const PulseToneOutput&) = delete;
    PulseToneOutput& operator=(const PulseToneOutput&) = delete;

    void endLoop() override;
    void setTimbre(Timbre timbre) override { m_timbre = timbre; }

    // The program's end, forced from another thread while the caller's may
    // be held anywhere, inside a call of this output too: a loop piece under
    // way stops being waited for, the loop fades out where a join would go
    // (the piece under way heard whole when little of it is left, faded out
    // a few milliseconds on otherwise), and this returns once that fade-out
    // has been taken; a single tone under way is waited for. No tone sounds
    // after it. Returns by `giveUpAt` whatever the server does.
    void endNow(Clock::time_point giveUpAt);
    // endNow on every output alive, one after the other.
    static void endEveryOutputNow(Clock::time_point giveUpAt);

private:
    std::optional<Clock::time_point> sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                           bool piece) override;

    class Connection;
    std::unique_ptr<Connection> m_connection;
    // One call into the connection at a time: the caller's, or endNow's.
    std::timed_mutex m_calls;
    // Set from whichever thread, taken at the next tone.
    std::atomic<Timbre> m_timbre{Timbre::Pure};
};

} // namespace diapason
