// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonetimeline.h"

#include <algorithm>

namespace diapason {

namespace {

// Takes the later of the read index plus `aheadFrames` and the last piece's end. With pieceEnd
// 24000, read 10000 and 240 ahead, 13760 frames are left, so the join is at 24000; with read 2000,
// 21760 exceeds 16384 and it moves up to 2240, or to pieceStart if that is later.
std::int64_t joinPoint(const LoopLayout& loop, StreamIndices said, std::int64_t aheadFrames)
{
    const std::int64_t ahead = said.read + aheadFrames;
    if (loop.pieceEnd - ahead > kMostQueuedFrames) {
        // The last piece has hardly played, the server stalled: it goes,
        // from where the server reads on.
        return std::max(ahead, loop.pieceStart);
    }
    return std::max(ahead, loop.pieceEnd);
}

} // namespace

LoopPlace placeLoopPiece(const LoopLayout& loop, StreamIndices said, std::int64_t fadeFrames,
                         bool changesSound)
{
    const std::int64_t at =
        joinPoint(loop, said, changesSound ? kHeardChangeAheadFrames : kJoinAheadFrames);
    // At fadeAt itself it is already a restart: a join needs the sine still at full level.
    if (at < loop.fadeAt) {
        return {LoopPlace::Kind::Join, at};
    }
    // Late: a dip, never a click. The fade-out under way plays to its end.
    return {LoopPlace::Kind::Restart, std::max(at, loop.fadeAt + fadeFrames)};
}

std::optional<std::int64_t> placeLoopEnd(const LoopLayout& loop, StreamIndices said,
                                         std::int64_t lateFrames)
{
    const std::int64_t at = joinPoint(loop, said, kHeardChangeAheadFrames + lateFrames);
    // Nothing needs writing here, as the fade-out already in the stream ends the loop.
    if (at >= loop.fadeAt) {
        return std::nullopt;
    }
    return at;
}

std::int64_t carryOnFramesAt(const LoopLayout& loop, LoopPlace place)
{
    // Only joinPoint's stalled branch gives a place before pieceEnd, so `loop` must still describe
    // the piece being replaced.
    if (place.kind == LoopPlace::Kind::Join && place.at < loop.pieceEnd) {
        return kStalledCarryOnFrames;
    }
    return kCarryOnFrames;
}

PieceLayout layOutPiece(const LoopLayout& loop, std::int64_t pieceFrames,
                        std::int64_t carryOnFrames, std::int64_t fadeFrames)
{
    // With origin 1000, pieceStart 5000, a piece of 2000, 300 carried on and a fade of 100: base
    // 4000, fadeAt 6300, frames 2400, and in the stream's index pieceEnd 7000, fadeAt 7300.
    PieceLayout laid{.loop = loop,
                     .base = loop.pieceStart - loop.origin,
                     .fadeAt = 0,
                     .frames = pieceFrames + carryOnFrames + fadeFrames};
    laid.fadeAt = laid.base + pieceFrames + carryOnFrames;
    laid.loop.pieceEnd = loop.pieceStart + pieceFrames;
    laid.loop.fadeAt = loop.origin + laid.fadeAt;
    return laid;
}

LoopLayout placeFirstPiece(const LoopLayout& loop, StreamIndices said, std::int64_t writtenFrames)
{
    // Write index 20000 after 6000 frames and 8192 of padding puts the origin at 5808.
    const std::int64_t origin = said.write - writtenFrames - kLargestCycleFrames;
    const std::int64_t shift = origin - loop.origin;
    return LoopLayout{.origin = origin,
                      .pieceStart = origin,
                      .pieceEnd = loop.pieceEnd + shift,
                      .fadeAt = loop.fadeAt + shift};
}

ToneWaitStep nextWaitStep(bool played, bool piece, bool ending, bool pastGiveUp)
{
    // Tested first, so a tone that is done by the deadline doesn't count as playing on.
    if (played) {
        return ToneWaitStep::Played;
    }
    // The loop's place is known from the answer just taken.
    if (piece && ending) {
        return ToneWaitStep::ProgramEnds;
    }
    if (pastGiveUp) {
        return ToneWaitStep::PlaysOn;
    }
    return ToneWaitStep::LookAgain;
}

std::chrono::steady_clock::duration untilNextLook(std::optional<std::int64_t> toneEnd,
                                                  std::optional<StreamIndices> said)
{
    // Negative once the read index is past the end; the floor below covers that.
    const std::int64_t left = said && toneEnd ? *toneEnd - said->read : 0;
    return std::max<std::chrono::steady_clock::duration>(kLookInterval, framesToDuration(left));
}

std::int64_t ToneTimeline::placeTone(std::optional<StreamIndices> said)
{
    std::int64_t offset = 0;
    if (said && needsIndices()) {
        if (m_mayBeQueued) {
            // The write index may lie behind the read index, hence the floor at 0.
            offset = std::max<std::int64_t>(0, said->write - said->read);
        } else {
            // needsIndices() held and nothing is queued, so m_lastToneEnd is a real index here,
            // not -1.
            const std::int64_t silenceTaken = said->read - m_lastToneEnd;
            offset = std::max<std::int64_t>(0, kToneSeparationFrames - silenceTaken);
        }
    }
    // Only after the offset is worked out, which reads what this clears.
    forget();
    return offset;
}

} // namespace diapason
