// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tonetimed.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace diapason {

class WaveOutDevice;

// Sounds tones on Windows' default audio device through winmm's waveOut, with
// the synthesis of every system. The device is opened at construction or at
// the first tone (Options) and kept; a thread of its own keeps up to 100 ms
// queued ahead of what the device says it has played, so that the loop's
// pieces follow each other with nothing between them. A tone returns once
// the device has played it, by its position and not only its blocks'
// return, so that a program that exits right after loses none of it; the
// output's destruction plays out what is still queued, within kCloseBudget
// (400 ms).
// Without a device, or when it fails, a tone is silence of the same length,
// and the device is tried again at the next one. However the device
// behaves, a call returns within its duration + 250 ms (a tone asked while
// the device opens at the program's start, within 1 s of that start, or of
// the system's opening and the warm-up after it, and its duration + 250 ms
// after the opening): one that stops taking samples is
// given up (closed on that thread, the caller never waits for it).
class WaveOutToneOutput final : public TimedToneOutput
{
public:
    struct Options
    {
        // How long past a tone's end the device may take to have played it.
        std::chrono::milliseconds playGrace{200};
        // Whether the device begins opening at construction rather than at
        // the first tone: opening takes a while (Wine's first, some 350 ms),
        // which a first tone would spend in silence.
        bool openAtOnce = false;
    };

    WaveOutToneOutput();
    explicit WaveOutToneOutput(Options options);
    ~WaveOutToneOutput() override;
    WaveOutToneOutput(const WaveOutToneOutput&) = delete;
    WaveOutToneOutput& operator=(const WaveOutToneOutput&) = delete;

    // Whether the device has opened, waiting for it up to `budget`; false
    // when none has begun to.
    bool waitUntilOpen(std::chrono::milliseconds budget);

    void endLoop() override;
    void setTimbre(Timbre timbre) override { m_timbre = timbre; }

private:
    std::optional<Clock::time_point> sound(std::int32_t frequencyHz, std::int32_t durationMs,
                                           bool piece) override;
    // The open device, opened when there is none; null when none opens.
    std::shared_ptr<WaveOutDevice> device();

    Options m_options;
    std::shared_ptr<WaveOutDevice> m_device;
    // Until when the device's opening is the program's start-up, which a
    // tone waits out; none unless it opens at construction.
    std::chrono::steady_clock::time_point m_startUpUntil;
    // Set from whichever thread, taken at the next tone.
    std::atomic<Timbre> m_timbre{Timbre::Pure};
};

} // namespace diapason
