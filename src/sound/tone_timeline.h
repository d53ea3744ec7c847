// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where a tone goes in the server's stream and whether it has played, decided
// from the stream's indices as the server last told them. No server here: the
// tone output asks, this decides, so the decisions can be checked from a
// table.

#include <cstdint>
#include <optional>

namespace diapason {

// The server's write and read indices of the stream, in frames. The read
// index may lie past the write index: a server that renders in blocks moves
// it on by what its last block asked for.
struct StreamIndices
{
    std::int64_t write = 0;
    std::int64_t read = 0;
};

// Two tones are two tones: one that follows the last one's end at once starts
// this long after it (2 ms), rather than running on from it with only the
// fades between.
inline constexpr std::int64_t kSeparationFrames = 96;

// PipeWire's largest graph cycle (its quantum limit): the silence written
// after each tone, so that the cycle that takes its last samples finds a
// whole cycle's worth. PipeWire's server keeps a stream's last part of a cycle
// back until more comes or the stream is drained.
inline constexpr std::int64_t kPaddingFrames = 8192;

class ToneTimeline
{
public:
    // Whether the next tone's place depends on what the server says first.
    bool needsIndices() const { return m_mayBeQueued || m_lastToneEnd >= 0; }

    // Frames after the server's read index where the next tone starts, and
    // the tone is being written there: what was known of the last one is
    // spent. `said` is empty when the server could not say.
    //
    // Once a tone has been taken the stream is in underrun, and a server may
    // have moved its read index past the end of what was written (PipeWire's
    // does, PulseAudio's stops at the write index): at the write index the
    // next tone's first samples would lie behind the read index and never
    // play; at the read index it starts whole on both. When the last call
    // returned before its tone was all taken (a sink that runs behind), the
    // tone goes after what is still queued. A tone that follows the last
    // one's end closely keeps kSeparationFrames of silence from it, less what
    // of that silence the server has already taken. The read index only moves
    // on from what the server said, so the tone lands neither on queued
    // samples nor behind the read index, nor closer to the last tone.
    std::int64_t placeTone(std::optional<StreamIndices> said);

    // Where the tone just written ends, from the first indices the server
    // gives after the writes: its padding is all that follows it.
    static std::int64_t toneEndFrom(StreamIndices said) { return said.write - kPaddingFrames; }

    static bool hasPlayed(std::int64_t toneEnd, StreamIndices said) { return said.read >= toneEnd; }

    // The server has taken the tone up to its end at that index.
    void toneTaken(std::int64_t toneEnd) { m_lastToneEnd = toneEnd; }
    // The call returns with some of the tone still queued.
    void tonePlaysOn() { m_mayBeQueued = true; }
    bool mayBeQueued() const { return m_mayBeQueued; }
    // A cork waits for the rest of a tone that plays on; by the next try it
    // has had long enough.
    void queueSettled() { m_mayBeQueued = false; }
    // Corked or disconnected: the indices start afresh.
    void forget()
    {
        m_mayBeQueued = false;
        m_lastToneEnd = -1;
    }

private:
    bool m_mayBeQueued = false;
    // Where the last tone ended in the stream's index, once the server has
    // taken it; -1 when unknown or long past.
    std::int64_t m_lastToneEnd = -1;
};

} // namespace diapason
