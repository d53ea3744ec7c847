// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where a tone goes in the server's stream and whether it has played, decided
// from the stream's indices as the server last told them. No server here: the
// tone output asks, this decides, so the decisions can be checked from a
// table.

#include "tonetiming.h"

#include <chrono>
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

// PipeWire's largest graph cycle (its quantum limit), written as silence
// after each tone, so that the cycle that takes its last samples finds a
// whole cycle's worth. PipeWire's server keeps a stream's last part of a cycle
// back until more comes or the stream is drained.
inline constexpr std::int64_t kLargestCycleFrames = 8192;

// How far past the read index the server last told a join of the same pitch
// and timbre is written: far enough that the server has not read there by the
// time the samples reach it, near enough that the change is heard at once.
// Samples that reach the server after it has read past where they go are
// dropped; of the same sine, the carrying on they replace sounds the same.
inline constexpr std::int64_t kJoinAheadFrames = kToneSampleRate / 200; // 5 ms
// The same for a change that is heard: a new pitch or timbre, and the loop's
// fade-out. Dropped samples there would be a jump of the phase, or the fade's
// start lost and the sine cut short: a click. So these keep a few graph
// cycles from the read index, for a write held up on a loaded machine.
inline constexpr std::int64_t kHeardChangeAheadFrames = kToneSampleRate / 50; // 20 ms

// What a piece that replaces an unplayed one carries on with: a server that
// stalled may, once it goes on, race through what is queued before the next
// tick can end the loop; the next piece after it then fades in, if late.
inline constexpr std::int64_t kStalledCarryOnFrames = kToneSampleRate / 20; // 50 ms

// A piece that finds more than this of the last one not yet played replaces
// it from the read index on, rather than queueing behind it: what is queued
// stays within a piece and two graph cycles, whatever the server does.
inline constexpr std::int64_t kMostQueuedFrames = 2 * kLargestCycleFrames;

// Where the loop's samples lie in the stream's index. Each piece is written
// with what it carries on with and the fade-out after that; the next piece
// or the loop's end writes over them.
struct LoopLayout
{
    std::int64_t origin = 0;     // the loop's first frame
    std::int64_t pieceStart = 0; // the last piece's
    std::int64_t pieceEnd = 0;   // the carrying on's first frame
    std::int64_t fadeAt = 0;     // the fade-out's first frame
};

struct LoopPlace
{
    // Join: the phase carries on at `at`. Restart: what was written has
    // faded out by then, or may have; a new loop fades in at `at`.
    enum class Kind { Join, Restart } kind;
    std::int64_t at;
};

// Where the next piece goes: just after the last one when the server has not
// read past its end yet, a little ahead of the read index otherwise, over
// the last one when little of it has been played; a restart where the fade
// has begun.
LoopPlace placeLoopPiece(const LoopLayout& loop, StreamIndices said, std::int64_t fadeFrames,
                         bool changesSound = false);

// Where the loop's fade-out goes: as a join that changes the pitch would,
// `lateFrames` further on (what a write held up on a loaded machine may come
// late by), and nowhere when the carrying on has begun its own fade-out.
std::optional<std::int64_t> placeLoopEnd(const LoopLayout& loop, StreamIndices said,
                                         std::int64_t lateFrames = 0);

// What the piece that carries the loop on from `place` carries on with: one
// that replaces an unplayed piece (the server stalled) the shorter
// kStalledCarryOnFrames, any other kCarryOnFrames.
std::int64_t carryOnFramesAt(const LoopLayout& loop, LoopPlace place);

// A piece written from `loop.pieceStart` on, and what it leaves in the stream.
struct PieceLayout
{
    LoopLayout loop;     // with the piece's end and its fade-out's start
    std::int64_t base;   // the piece's first frame, in the loop's own frames
    std::int64_t fadeAt; // the fade-out's first frame, in the loop's own frames
    std::int64_t frames; // written: the piece, its carrying on, the fade-out
};

PieceLayout layOutPiece(const LoopLayout& loop, std::int64_t pieceFrames,
                        std::int64_t carryOnFrames, std::int64_t fadeFrames);

// The loop's first piece, where the server's first indices after its writes
// put it: its `writtenFrames` and their padding end at the write index.
LoopLayout placeFirstPiece(const LoopLayout& loop, StreamIndices said, std::int64_t writtenFrames);

// What a tone's wait does once the server has answered: the tone has played;
// or the program ends, and a piece is not waited for; or the deadline has
// passed with the server alive, and the rest plays on after the call; or it
// looks again.
enum class ToneWaitStep { Played, ProgramEnds, PlaysOn, LookAgain };
ToneWaitStep nextWaitStep(bool played, bool piece, bool ending, bool pastGiveUp);

// From the tone's end on, the shortest time between two questions whether
// the server has taken the last sample.
inline constexpr std::chrono::milliseconds kLookInterval{1};

// How long the wait sleeps before the next question: until the server
// should have read to the tone's end, not sooner (a server that renders in
// blocks may need one more), and at least kLookInterval. Unknown ends look
// again after kLookInterval.
std::chrono::steady_clock::duration untilNextLook(std::optional<std::int64_t> toneEnd,
                                                  std::optional<StreamIndices> said);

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
    // one's end closely keeps kToneSeparationFrames of silence from it, less what
    // of that silence the server has already taken. The read index only moves
    // on from what the server said, so the tone lands neither on queued
    // samples nor behind the read index, nor closer to the last tone.
    std::int64_t placeTone(std::optional<StreamIndices> said);

    // Where the tone just written ends, from the first indices the server
    // gives after the writes: its padding is all that follows it.
    static std::int64_t toneEndFrom(StreamIndices said) { return said.write - kLargestCycleFrames; }

    static bool hasPlayed(std::int64_t toneEnd, StreamIndices said) { return said.read >= toneEnd; }

    // The server has taken the tone up to its end at that index.
    void toneTaken(std::int64_t toneEnd) { m_lastToneEnd = toneEnd; }
    // The call returns with some of the tone still queued.
    void tonePlaysOn() { m_mayBeQueued = true; }
    bool mayBeQueued() const { return m_mayBeQueued; }
    // A cork waits for the rest of a tone that plays on; by the next try it
    // has had long enough.
    void queueSettled() { m_mayBeQueued = false; }
    // Corked or disconnected: the indices start afresh, and a loop with them.
    void forget()
    {
        m_mayBeQueued = false;
        m_lastToneEnd = -1;
        m_loop.reset();
    }

    // The loop that carries on, if one does.
    std::optional<LoopLayout>& loop() { return m_loop; }

private:
    std::optional<LoopLayout> m_loop;
    bool m_mayBeQueued = false;
    // Where the last tone ended in the stream's index, once the server has
    // taken it; -1 when unknown or long past.
    std::int64_t m_lastToneEnd = -1;
};

} // namespace diapason
