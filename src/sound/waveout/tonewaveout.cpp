// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonewaveout.h"

#include "soundlog.h"
#include "tonesynth.h"
#include "waveoutdevice.h"

namespace diapason {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A local audio server answers within milliseconds; a device that has not
// opened by then is left to open for the next tone.
constexpr milliseconds kOpenBudget{150};

// A device that began opening with the output, at the program's start, is
// waited for until this long after it by a tone asked meanwhile, which then
// has its whole length once the device is there: the console program's
// --play asks for its tone at once, and Wine's first opening takes some
// 350 ms (the warm-up included).
constexpr milliseconds kStartUpBudget{1000};

// When the output goes, at most this long for what is still queued to play
// out and for the device's thread to close the device, both; the thread is
// left to finish on its own after that. A window closed during the loop goes
// once the piece's call has returned, 200 ms before the piece's end, which
// then plays out with its fade-out, and Wine says it has some 40 ms late.
constexpr milliseconds kCloseBudget{400};

} // namespace

WaveOutToneOutput::WaveOutToneOutput() : WaveOutToneOutput(Options{}) {}

WaveOutToneOutput::WaveOutToneOutput(Options options) : m_options(options)
{
    if (!m_options.openAtOnce) {
        return;
    }
    try {
        m_device = WaveOutDevice::start();
        m_startUpUntil = Clock::now() + kStartUpBudget;
    } catch (...) {
        m_device.reset();
    }
}

bool WaveOutToneOutput::waitUntilOpen(std::chrono::milliseconds budget)
{
    if (!m_device) {
        return false;
    }
    return m_device->waitOpen(Clock::now() + budget);
}

WaveOutToneOutput::~WaveOutToneOutput()
{
    if (m_device) {
        // What still plays (a loop's fade, the end of a tone that ran late)
        // plays out first, within the budget.
        const Clock::time_point deadline = Clock::now() + kCloseBudget;
        m_device->endLoop();
        m_device->drain(deadline);
        m_device->close(deadline - Clock::now());
    }
}

std::shared_ptr<WaveOutDevice> WaveOutToneOutput::device()
{
    if (m_device && m_device->broken()) {
        m_device->close(Clock::duration::zero());
        m_device.reset();
    }
    if (!m_device) {
        // Only the device opened with the output is the program's start-up.
        m_startUpUntil = {};
        m_device = WaveOutDevice::start();
        if (!m_device) {
            return nullptr;
        }
    }
    m_device->waitOpen(std::max(Clock::now() + kOpenBudget, m_startUpUntil));
    // Still opening (an audio server that does not answer): this tone is
    // silence, and the next one finds out whether it has opened since.
    if (m_device->opening()) {
        soundLog("waveOut: the device is still opening; this tone is silence");
        return nullptr;
    }
    if (m_device->broken()) {
        m_device.reset();
        return nullptr;
    }
    return m_device;
}

void WaveOutToneOutput::endLoop()
{
    if (m_device) {
        m_device->endLoop();
    }
}

std::optional<WaveOutToneOutput::Clock::time_point>
WaveOutToneOutput::sound(std::int32_t frequencyHz, std::int32_t durationMs, bool piece)
{
    const Clock::time_point start = Clock::now();
    const bool duringStartUp = start < m_startUpUntil;
    Clock::time_point endsAt = start + milliseconds(durationMs);
    try {
        const std::shared_ptr<WaveOutDevice> device = this->device();
        // One asked while the device opens at the program's start has its
        // whole length once that is over (kStartUpBudget).
        if (duringStartUp) {
            endsAt = Clock::now() + milliseconds(durationMs);
        }
        if (device) {
            const std::int64_t frames = toneFrameCount(durationMs);
            const Timbre timbre = m_timbre;
            const WaveOutDevice::Queued queued =
                piece ? device->queuePiece(frequencyHz, frames, timbre)
                      : device->queueTone(frequencyHz, frames, timbre);
            if (queued.until >= 0) {
                if (device->waitPlayed(queued.until, endsAt + m_options.playGrace)) {
                    // The device keeps the loop's time: the first piece,
                    // queued into an idle device, ends before its length
                    // has passed, its end queued as far ahead as the others'.
                    if (queued.joined) {
                        return std::nullopt;
                    }
                } else if (!device->broken()) {
                    // Its thread closes it when the device lets it; the next
                    // tone opens it again.
                    soundLog("waveOut: the device stopped playing; given up");
                    device->close(Clock::duration::zero());
                    m_device.reset();
                }
            }
        }
    } catch (...) {
        // Sound never stops the program (a thread that cannot start, no
        // memory): the tone is silence instead.
        m_device.reset();
    }
    // Silence keeps the tone's time when the device failed it.
    return endsAt;
}

} // namespace diapason
