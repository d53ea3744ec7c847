// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonewaveout.h"

#include "soundlog.h"
#include "tonesynth.h"
#include "waveoutposition.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mmsystem.h>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace diapason {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Small blocks, so that what is queued ahead of the playback can stay short:
// it is what a piece of the loop waits behind before its pitch is heard.
constexpr std::int64_t kBlockFrames = kToneSampleRate / 200; // 5 ms
// Queued beyond what the device says it has played: it says so late (Wine's
// some 40 ms after it took the samples), and must never run dry before it
// has; short enough to follow a change of pitch soon.
constexpr std::int64_t kAheadFrames = 20 * kBlockFrames; // 100 ms
constexpr std::size_t kBlockCount = 20 + 2;

// Two tones are two tones: the silence that starts each one.
constexpr std::int64_t kSeparationFrames = kToneSampleRate / 500; // 2 ms

// A device that has run dry starts again on the next block, and Wine's then
// stalls for a moment after its first few milliseconds: a tone that starts
// it again comes after this much silence instead of kSeparationFrames, so
// that the stall falls in the silence.
constexpr std::int64_t kRestartFrames = kToneSampleRate / 50; // 20 ms

// Silence after each tone: an audio stack that passes samples on in whole
// periods (Wine's, some 10 ms) keeps the last part of one back until more
// comes, and the tone's end would be heard only with the next tone.
constexpr std::int64_t kPaddingFrames = kToneSampleRate / 50; // 20 ms

// Silence played once the device has opened, before it is taken for open: a
// stream's first samples may be lost while it starts (Wine's are), and the
// first tone's with them.
constexpr std::int64_t kWarmUpFrames = kToneSampleRate / 10; // 100 ms
constexpr milliseconds kWarmUpBudget{400};

// The device's thread wakes at each block given back and at each request;
// this only bounds how long it would sleep if the device stopped calling
// back. While what was written has not all played it looks at the device's
// position this often, which no block's return may announce.
constexpr DWORD kWakeIntervalMs = 20;
constexpr DWORD kPositionIntervalMs = 5;

// A local audio server answers within milliseconds; a device that has not
// opened by then is left to open for the next tone.
constexpr milliseconds kOpenBudget{150};

// A device that began opening with the output, at the program's start, is
// waited for until this long after it by a tone asked meanwhile, which then
// has its whole length once the device is there: the console program's
// --play asks for its tone at once, and Wine's first opening takes some
// 350 ms (the warm-up included).
constexpr milliseconds kStartUpBudget{1000};

// At most this long for the device's thread to close the device when the
// output goes; it is left to finish on its own after that.
constexpr milliseconds kCloseBudget{300};

} // namespace

// The open device and the thread that feeds it. Callers only change what is
// to be played, under the lock; the thread alone writes to the device, so
// that a device that stops answering holds that thread and no caller.
class WaveOutToneOutput::Device : public std::enable_shared_from_this<Device>
{
public:
    // The device opens on its own thread: whether it has, waitOpen says.
    static std::shared_ptr<Device> start();
    bool waitOpen(Clock::time_point deadline);
    bool opening() const;
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // What a request waits for: the stream frame the device has played
    // when the request has ended (-1 when the device has failed), and
    // whether it joined the loop. A tone asked for while the loop carries on
    // joins it, as a piece does.
    struct Queued
    {
        std::int64_t until = -1;
        bool joined = false;
    };
    Queued queueTone(std::int32_t frequencyHz, std::int64_t frames);
    Queued queuePiece(std::int32_t frequencyHz, std::int64_t frames);
    void endLoop();

    // Until the device has played up to `frame` (by its position, as far as
    // the blocks it gave back say so too), or has failed, or the deadline
    // has passed; whether it has played it.
    bool waitPlayed(std::int64_t frame, Clock::time_point deadline);
    bool broken() const;
    // Until all that was asked for has played, or the deadline.
    void drain(Clock::time_point deadline);
    // The thread closes the device and ends; within `budget` if it can.
    void close(Clock::duration budget);

    Device() = default;

private:
    struct Block
    {
        WAVEHDR header{};
        std::array<std::int16_t, kBlockFrames> samples{};
    };
    // Finite content, played in order before the loop's.
    struct Segment
    {
        std::int32_t frequencyHz = 0; // 0: silence
        std::int64_t total = 0;
        std::int64_t done = 0;
        std::optional<ContinuousToneStream> fadingLoop;
        std::int64_t left() const { return fadingLoop ? fadingLoop->fadeOutLeft() : total - done; }
    };

    bool openDevice();
    void run();
    void reap(std::unique_lock<std::mutex>& lock);
    void readPosition(std::unique_lock<std::mutex>& lock);
    void fill(std::unique_lock<std::mutex>& lock);
    std::int64_t render(std::span<std::int16_t> out);
    std::int64_t pendingFrames() const;
    std::int64_t leadIn() const;
    void wake() const { ::SetEvent(m_event); }

    HWAVEOUT m_wave = nullptr;
    HANDLE m_event = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<Block, kBlockCount> m_blocks;
    std::vector<Block*> m_free;
    std::deque<Block*> m_inFlight;
    std::int64_t m_written = 0;
    // Frames of the blocks the device has given back, and what it has played.
    std::int64_t m_returned = 0;
    WaveOutPlayed m_position;
    std::deque<Segment> m_pending;
    std::optional<ContinuousToneStream> m_loop;
    bool m_open = false;
    bool m_stop = false;
    bool m_broken = false;
    bool m_closed = false;
};

std::shared_ptr<WaveOutToneOutput::Device> WaveOutToneOutput::Device::start()
{
    auto device = std::make_shared<Device>();
    device->m_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (device->m_event == nullptr) {
        return nullptr;
    }
    for (Block& block : device->m_blocks) {
        device->m_free.push_back(&block);
    }
    // The thread keeps the device alive as long as it runs, after the
    // output has let go of it included.
    std::thread([device] { device->run(); }).detach();
    return device;
}

bool WaveOutToneOutput::Device::waitOpen(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, deadline, [this] { return m_open || m_broken; });
    return m_open && !m_broken;
}

bool WaveOutToneOutput::Device::opening() const
{
    const std::lock_guard lock(m_mutex);
    return !m_open && !m_broken;
}

// On the device's thread: an audio server that does not answer may hold
// the opening as long as it likes.
bool WaveOutToneOutput::Device::openDevice()
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = kToneSampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = kToneSampleRate * 2;
    HWAVEOUT wave = nullptr;
    const MMRESULT opened = ::waveOutOpen(&wave, WAVE_MAPPER, &format,
                                          reinterpret_cast<DWORD_PTR>(m_event), 0, CALLBACK_EVENT);
    std::unique_lock lock(m_mutex);
    if (opened != MMSYSERR_NOERROR) {
        soundLog("waveOut: no device opens (error " + std::to_string(opened) + ")");
        m_broken = true;
        m_closed = true;
        m_changed.notify_all();
        return false;
    }
    soundLog("waveOut: device open");
    m_wave = wave;
    m_pending.push_back({0, kWarmUpFrames, 0, std::nullopt});
    fill(lock);
    const Clock::time_point until = Clock::now() + kWarmUpBudget;
    while (m_position.played < kWarmUpFrames && Clock::now() < until && !m_broken) {
        lock.unlock();
        ::WaitForSingleObject(m_event, 5);
        lock.lock();
        reap(lock);
        readPosition(lock);
        fill(lock);
    }
    m_open = true;
    m_changed.notify_all();
    return true;
}

WaveOutToneOutput::Device::~Device()
{
    if (m_event != nullptr) {
        ::CloseHandle(m_event);
    }
}

std::int64_t WaveOutToneOutput::Device::pendingFrames() const
{
    std::int64_t frames = 0;
    for (const Segment& segment : m_pending) {
        frames += segment.left();
    }
    return frames;
}

// The silence that starts a tone: more when it starts the device again.
std::int64_t WaveOutToneOutput::Device::leadIn() const
{
    return m_inFlight.empty() && m_pending.empty() ? kRestartFrames : kSeparationFrames;
}

WaveOutToneOutput::Device::Queued WaveOutToneOutput::Device::queueTone(std::int32_t frequencyHz,
                                                                       std::int64_t frames)
{
    std::unique_lock lock(m_mutex);
    if (m_loop) {
        lock.unlock();
        return queuePiece(frequencyHz, frames);
    }
    if (m_broken) {
        return {};
    }
    m_pending.push_back({0, leadIn(), 0, std::nullopt});
    m_pending.push_back({frequencyHz, frames, 0, std::nullopt});
    const std::int64_t end = m_written + pendingFrames();
    m_pending.push_back({0, kPaddingFrames, 0, std::nullopt});
    wake();
    return {end, false};
}

WaveOutToneOutput::Device::Queued WaveOutToneOutput::Device::queuePiece(std::int32_t frequencyHz,
                                                                        std::int64_t frames)
{
    const std::lock_guard lock(m_mutex);
    if (m_broken) {
        return {};
    }
    if (!m_loop) {
        m_pending.push_back({0, leadIn(), 0, std::nullopt});
        m_loop.emplace(frequencyHz);
    } else {
        // The new pitch follows what is queued already, at the old one.
        m_loop->setFrequency(frequencyHz);
    }
    // A piece has ended once all of it is queued, the device playing its
    // last kAheadFrames: the loop is then where the next piece joins it or
    // endLoop fades it out, one tick after the piece rather than the time
    // the queue takes to play. What the call waits for keeps the pace of
    // the pieces, each one queued as the one before reaches the device.
    const std::int64_t end = m_written + pendingFrames() + frames;
    wake();
    return {std::max<std::int64_t>(0, end - kAheadFrames), true};
}

void WaveOutToneOutput::Device::endLoop()
{
    const std::lock_guard lock(m_mutex);
    if (!m_loop) {
        return;
    }
    m_loop->fadeOut();
    Segment fade;
    fade.fadingLoop = std::move(m_loop);
    m_pending.push_back(std::move(fade));
    m_pending.push_back({0, kPaddingFrames, 0, std::nullopt});
    m_loop.reset();
    wake();
}

bool WaveOutToneOutput::Device::waitPlayed(std::int64_t frame, Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, deadline, [&] { return m_position.played >= frame || m_broken; });
    return m_position.played >= frame;
}

void WaveOutToneOutput::Device::drain(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, deadline, [this] {
        return m_broken || (m_pending.empty() && !m_loop && m_position.played >= m_written);
    });
}

bool WaveOutToneOutput::Device::broken() const
{
    const std::lock_guard lock(m_mutex);
    return m_broken;
}

void WaveOutToneOutput::Device::close(Clock::duration budget)
{
    std::unique_lock lock(m_mutex);
    m_stop = true;
    wake();
    m_changed.wait_for(lock, budget, [this] { return m_closed; });
}

void WaveOutToneOutput::Device::run()
{
    if (!openDevice()) {
        return;
    }
    DWORD wait = kWakeIntervalMs;
    for (;;) {
        ::WaitForSingleObject(m_event, wait);
        std::unique_lock lock(m_mutex);
        if (m_stop) {
            break;
        }
        reap(lock);
        readPosition(lock);
        wait = m_position.played < m_written ? kPositionIntervalMs : kWakeIntervalMs;
        if (!m_broken) {
            fill(lock);
        }
        m_changed.notify_all();
        if (m_broken) {
            break;
        }
    }
    // Out of the lock, as every call to the device: one that has stopped
    // answering may hold this thread, and no caller.
    ::waveOutReset(m_wave);
    std::deque<Block*> written;
    {
        const std::lock_guard lock(m_mutex);
        written.swap(m_inFlight);
    }
    for (Block* block : written) {
        ::waveOutUnprepareHeader(m_wave, &block->header, sizeof(block->header));
    }
    ::waveOutClose(m_wave);
    const std::lock_guard lock(m_mutex);
    m_broken = true;
    m_closed = true;
    m_changed.notify_all();
}

// The blocks the device is done with, in the order they were written. The
// lock is let go while the device is called.
void WaveOutToneOutput::Device::reap(std::unique_lock<std::mutex>& lock)
{
    std::vector<Block*> done;
    while (!m_inFlight.empty() && (m_inFlight.front()->header.dwFlags & WHDR_DONE) != 0) {
        Block* block = m_inFlight.front();
        m_inFlight.pop_front();
        m_returned +=
            static_cast<std::int64_t>(block->header.dwBufferLength / sizeof(std::int16_t));
        done.push_back(block);
    }
    if (done.empty()) {
        return;
    }
    lock.unlock();
    for (Block* block : done) {
        ::waveOutUnprepareHeader(m_wave, &block->header, sizeof(block->header));
    }
    lock.lock();
    m_free.insert(m_free.end(), done.begin(), done.end());
}

// What the device has played, from its position and the blocks it gave
// back. The lock is let go while the device is called.
void WaveOutToneOutput::Device::readPosition(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    const MMRESULT asked = ::waveOutGetPosition(m_wave, &time, sizeof(time));
    lock.lock();
    // A device that cannot count in samples may answer in another unit.
    std::optional<std::uint32_t> reading;
    std::int64_t wrap = std::int64_t{1} << 32;
    if (asked == MMSYSERR_NOERROR && time.wType == TIME_SAMPLES) {
        reading = time.u.sample;
    } else if (asked == MMSYSERR_NOERROR && time.wType == TIME_BYTES) {
        reading = time.u.cb / sizeof(std::int16_t);
        wrap /= static_cast<std::int64_t>(sizeof(std::int16_t));
    }
    m_position = advancePlayed(m_position, reading, wrap, m_returned, m_written);
}

// Writes blocks until kAheadFrames are queued or there is nothing to play.
// The block counts as written before the call, which only this thread
// makes: the lock is let go during it.
void WaveOutToneOutput::Device::fill(std::unique_lock<std::mutex>& lock)
{
    while (!m_broken && !m_free.empty() && m_written - m_position.played < kAheadFrames) {
        Block* block = m_free.back();
        const std::int64_t frames = render(block->samples);
        if (frames == 0) {
            return;
        }
        m_free.pop_back();
        m_inFlight.push_back(block);
        m_written += frames;
        block->header = WAVEHDR{};
        block->header.lpData = reinterpret_cast<LPSTR>(block->samples.data());
        block->header.dwBufferLength = static_cast<DWORD>(frames * 2);
        lock.unlock();
        const char* failure = nullptr;
        if (::waveOutPrepareHeader(m_wave, &block->header, sizeof(block->header)) !=
            MMSYSERR_NOERROR) {
            failure = "waveOut: a block could not be prepared";
        } else if (::waveOutWrite(m_wave, &block->header, sizeof(block->header)) !=
                   MMSYSERR_NOERROR) {
            failure = "waveOut: the device refused a block";
        }
        lock.lock();
        if (failure != nullptr) {
            soundLog(failure);
            m_broken = true;
        }
    }
}

// The next frames to play, into `out`: the finite content first, then the
// loop while it carries on. How many frames that was; 0 when there is none.
std::int64_t WaveOutToneOutput::Device::render(std::span<std::int16_t> out)
{
    std::size_t filled = 0;
    while (filled < out.size() && !m_pending.empty()) {
        Segment& segment = m_pending.front();
        const std::size_t count =
            std::min(out.size() - filled, static_cast<std::size_t>(segment.left()));
        const std::span<std::int16_t> part = out.subspan(filled, count);
        if (segment.fadingLoop) {
            segment.fadingLoop->render(part);
        } else if (segment.frequencyHz == 0) {
            std::fill(part.begin(), part.end(), std::int16_t{0});
        } else {
            synthesizeToneFrames(segment.frequencyHz, segment.total, segment.done, part);
        }
        segment.done += static_cast<std::int64_t>(count);
        filled += count;
        if (segment.left() == 0) {
            m_pending.pop_front();
        }
    }
    if (filled < out.size() && m_loop) {
        m_loop->render(out.subspan(filled));
        filled = out.size();
    }
    return static_cast<std::int64_t>(filled);
}

WaveOutToneOutput::WaveOutToneOutput() : WaveOutToneOutput(Options{}) {}

WaveOutToneOutput::WaveOutToneOutput(Options options) : m_options(options)
{
    if (!m_options.openAtOnce) {
        return;
    }
    try {
        m_device = Device::start();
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

std::shared_ptr<WaveOutToneOutput::Device> WaveOutToneOutput::device()
{
    if (m_device && m_device->broken()) {
        m_device->close(Clock::duration::zero());
        m_device.reset();
    }
    if (!m_device) {
        // Only the device opened with the output is the program's start-up.
        m_startUpUntil = {};
        m_device = Device::start();
        if (!m_device) {
            return nullptr;
        }
    }
    m_device->waitOpen(std::max(Clock::now() + kOpenBudget, m_startUpUntil));
    // Still opening (an audio server that does not answer): this tone is
    // silence, and the next one finds out whether it has opened since.
    if (m_device->opening()) {
        return nullptr;
    }
    if (m_device->broken()) {
        m_device.reset();
        return nullptr;
    }
    return m_device;
}

void WaveOutToneOutput::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    sound(frequencyHz, durationMs, false);
}

void WaveOutToneOutput::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    sound(frequencyHz, durationMs, true);
}

void WaveOutToneOutput::endLoop()
{
    if (m_device) {
        m_device->endLoop();
    }
}

void WaveOutToneOutput::sound(std::int32_t frequencyHz, std::int32_t durationMs, bool piece)
{
    if (!isSoundableTone(frequencyHz, durationMs)) {
        return;
    }
    const Clock::time_point start = Clock::now();
    const bool duringStartUp = start < m_startUpUntil;
    Clock::time_point endsAt = start + milliseconds(durationMs);
    try {
        const std::shared_ptr<Device> device = this->device();
        // One asked while the device opens at the program's start has its
        // whole length once that is over (kStartUpBudget).
        if (duringStartUp) {
            endsAt = Clock::now() + milliseconds(durationMs);
        }
        if (device) {
            const std::int64_t frames = toneFrameCount(durationMs);
            const Device::Queued queued = piece ? device->queuePiece(frequencyHz, frames)
                                                : device->queueTone(frequencyHz, frames);
            if (queued.until >= 0) {
                if (device->waitPlayed(queued.until, endsAt + m_options.playGrace)) {
                    // The device keeps the loop's time: the first piece,
                    // queued into an idle device, ends before its length
                    // has passed, its end queued as far ahead as the others'.
                    if (queued.joined) {
                        return;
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
    // Silence keeps the tone's time when the device failed it. A sleep may
    // end a little early (Wine's do, by some microseconds).
    while (Clock::now() < endsAt) {
        std::this_thread::sleep_until(endsAt);
    }
}

} // namespace diapason
