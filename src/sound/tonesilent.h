// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tonetimed.h"

namespace diapason {

// Keeps each tone's duration, in silence, so the program paces itself as it
// does when it sounds: for a system with no output of its own here, and for
// a console that opens no device without --play. (On a machine without a
// sound server, the PulseAudio output keeps the time itself.)
class SilentToneOutput final : public TimedToneOutput
{
public:
    // Silence has no timbre; it keeps only the time.
    void setTimbre(Timbre /*timbre*/) override {}

private:
    std::optional<Clock::time_point> sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                           bool piece) override;
};

} // namespace diapason
