// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonetimeline.h"

#include <algorithm>

namespace diapason {

namespace {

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
    if (at >= loop.fadeAt) {
        return std::nullopt;
    }
    return at;
}

std::int64_t ToneTimeline::placeTone(std::optional<StreamIndices> said)
{
    std::int64_t offset = 0;
    if (said && needsIndices()) {
        if (m_mayBeQueued) {
            offset = std::max<std::int64_t>(0, said->write - said->read);
        } else {
            const std::int64_t silenceTaken = said->read - m_lastToneEnd;
            offset = std::max<std::int64_t>(0, kToneSeparationFrames - silenceTaken);
        }
    }
    forget();
    return offset;
}

} // namespace diapason
