// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The samples of a tone into the stream: paced so that a long one is never
// queued far ahead of its playback, followed by silence the server needs to
// let its end go.

#include "pulsesession.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace diapason {

// Frames [first, first + out.size()) of what is written.
using FrameSource = std::function<void(std::int64_t first, std::span<std::int16_t> out)>;

class ToneWriter
{
public:
    // Writes `total` frames, the first at `offset` as `seek` says, then
    // kLargestCycleFrames of silence, each piece when the clock says the
    // playback has come near it (the server is not asked). False when the
    // connection broke, or giveUpAt came before all of it was written.
    bool write(PulseSession& session, const FrameSource& source, std::int64_t total,
               std::int64_t offset, PulseSession::Seek seek,
               PulseSession::Clock::time_point giveUpAt);

private:
    std::vector<std::int16_t> m_piece;
};

} // namespace diapason
