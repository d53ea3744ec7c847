// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonewriter.h"

#include "tonesynth.h"

#include <algorithm>

namespace diapason {

namespace {

using Clock = PulseSession::Clock;

// A tone goes out in pieces: up to this much of it at once, the rest each
// piece when the playback is this close to it, so that a long request stays
// under what the server will queue for one stream.
constexpr std::int64_t kWriteAheadFrames = 2 * kToneSampleRate;
constexpr std::int64_t kPieceFrames = kToneSampleRate / 2;
// The first piece is short, so that the server has the tone's start after
// the time it takes to make 25 ms of it, not half a second.
constexpr std::int64_t kFirstPieceFrames = kToneSampleRate / 40;
// But written over what is queued (a loop's join, its fade-out), the first
// piece is all the server has from there on: PipeWire's plays a cycle it
// cannot fill as silence, a dip in the loop or a click at its end, and one
// cycle may pass between its answer and the write's arrival. So that first
// piece holds two of the largest cycles more, made before any of it goes.
constexpr std::int64_t kFirstOverQueuedFrames = kFirstPieceFrames + 2 * kLargestCycleFrames;

} // namespace

bool ToneWriter::write(PulseSession& session, const FrameSource& source, std::int64_t total,
                       std::int64_t offset, PulseSession::Seek seek, Clock::time_point giveUpAt)
{
    const Clock::time_point firstWrite = Clock::now();
    for (std::int64_t written = 0; written < total;) {
        const Clock::time_point due = firstWrite + framesToDuration(written - kWriteAheadFrames);
        if (Clock::now() < due) {
            if (!session.sleepUntil(std::min(due, giveUpAt)) || Clock::now() >= giveUpAt) {
                return false;
            }
        }
        const std::int64_t firstCount =
            seek == PulseSession::Seek::At ? kFirstOverQueuedFrames : kFirstPieceFrames;
        const std::int64_t count =
            std::min(written == 0 ? firstCount : kPieceFrames, total - written);
        m_piece.resize(static_cast<std::size_t>(count));
        {
            const PulseSession::Unlock unlocked(session);
            source(written, m_piece);
        }
        const bool first = written == 0;
        if (!session.write(m_piece, first ? offset : 0,
                           first ? seek : PulseSession::Seek::AfterLast)) {
            return false;
        }
        written += count;
    }
    // The next tone goes at the read index, or a loop's next piece where it
    // joins, over what of this has not been taken.
    m_piece.assign(static_cast<std::size_t>(kLargestCycleFrames), 0);
    return session.write(m_piece, 0, PulseSession::Seek::AfterLast);
}

} // namespace diapason
