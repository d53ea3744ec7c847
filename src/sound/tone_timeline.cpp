// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tone_timeline.h"

#include <algorithm>

namespace diapason {

// Picks the next tone's offset from the last tone's state and the server's indices, then clears
// that state; with nothing known the offset is 0.
std::int64_t ToneTimeline::placeTone(std::optional<StreamIndices> said)
{
    std::int64_t offset = 0;
    if (said && needsIndices()) {
        if (m_mayBeQueued) {
            offset = std::max<std::int64_t>(0, said->write - said->read);
        } else {
            const std::int64_t silenceTaken = said->read - m_lastToneEnd;
            // With 40 frames of silence taken, 96 - 40 leaves 56; from 96 on it is 0.
            offset = std::max<std::int64_t>(0, kSeparationFrames - silenceTaken);
        }
    }
    // Only now, as both branches above read what this resets.
    forget();
    return offset;
}

} // namespace diapason
