// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "waveoutdevice.h"

#include "soundlog.h"

#include <algorithm>
#include <string>
#include <thread>

namespace diapason {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Queued beyond what the device says it has played: it says so late (Wine's
// some 40 ms after it took the samples), and must never run dry before it
// has; short enough to follow a change of pitch soon.
constexpr std::int64_t kQueueAheadFrames = 20 * WaveOutDevice::kBlockFrames; // 100 ms

// A piece's call returns this long before what is queued reaches its end:
// the window, told of it, first takes the input that waited for the piece
// (under Wine some 2 ms for each key and click) and then asks for its next
// tick's piece or the loop's end, which takes effect at the end of this
// piece rather than after a carrying on of that lateness.
constexpr std::int64_t kTickAheadFrames = kToneSampleRate / 10; // 100 ms

// A device that has run dry starts again on the next block, and Wine's then
// stalls for a moment after its first few milliseconds: a tone that starts
// it again comes after this much silence instead of kToneSeparationFrames, so
// that the stall falls in the silence.
constexpr std::int64_t kRestartFrames = kToneSampleRate / 50; // 20 ms

// Silence after each tone: an audio stack that passes samples on in whole
// periods (Wine's, some 10 ms) keeps the last part of one back until more
// comes, and the tone's end would be heard only with the next tone.
constexpr std::int64_t kPeriodFlushFrames = kToneSampleRate / 50; // 20 ms

// Silence played once the device has opened, before it is taken for open: a
// stream's first samples may be lost while it starts (Wine's are), and the
// first tone's with them.
constexpr std::int64_t kWarmUpFrames = kToneSampleRate / 10; // 100 ms
// How long the warm-up may take, which a tone waiting for the opening waits
// out once the device has opened, whatever its own deadline: on a busy
// machine Wine's opening and then the warm-up (its position lags some 40 ms)
// outlast the program's start-up budget, and the console's one --play tone
// was silence, though the device was there.
constexpr milliseconds kWarmUpBudget{400};

// The device's thread wakes at each block given back and at each request;
// this only bounds how long it would sleep if the device stopped calling
// back. While what was written has not all played it looks at the device's
// position this often, which no block's return may announce.
constexpr DWORD kWakeIntervalMs = 20;
constexpr DWORD kPositionIntervalMs = 5;

} // namespace

std::shared_ptr<WaveOutDevice> WaveOutDevice::start()
{
    auto device = std::make_shared<WaveOutDevice>();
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

bool WaveOutDevice::waitOpen(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    const auto done = [this] { return m_open || m_broken; };
    m_changed.wait_until(lock, deadline, done);
    // Opened by the system, the device is there: its warm-up is waited out
    // (it begins at once and lasts kWarmUpBudget at most).
    while (!done() && m_systemOpened) {
        if (m_warmUpUntil) {
            m_changed.wait_until(lock, *m_warmUpUntil, done);
            break;
        }
        m_changed.wait(lock);
    }
    return m_open && !m_broken;
}

bool WaveOutDevice::opening() const
{
    const std::lock_guard lock(m_mutex);
    return !m_open && !m_broken;
}

// On the device's thread: an audio server that does not answer may hold
// the opening as long as it likes.
bool WaveOutDevice::openDevice()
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
    if (opened != MMSYSERR_NOERROR) {
        soundLog("waveOut: no device opens (error " + std::to_string(opened) + ")");
        const std::lock_guard lock(m_mutex);
        m_broken = true;
        m_closed = true;
        m_changed.notify_all();
        return false;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_systemOpened = true;
    }
    // Out of the lock, as a log may take its time.
    soundLog("waveOut: device open");
    std::unique_lock lock(m_mutex);
    m_wave = wave;
    const Clock::time_point until = Clock::now() + kWarmUpBudget;
    m_warmUpUntil = until;
    m_changed.notify_all();
    m_pending.push_back({0, kWarmUpFrames, 0, std::nullopt});
    fill(lock);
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

WaveOutDevice::~WaveOutDevice()
{
    if (m_event != nullptr) {
        ::CloseHandle(m_event);
    }
}

std::int64_t WaveOutDevice::pendingFrames() const
{
    std::int64_t frames = 0;
    for (const Segment& segment : m_pending) {
        frames += segment.left();
    }
    return frames;
}

// The silence that starts a tone: more when it starts the device again.
std::int64_t WaveOutDevice::leadIn() const
{
    return m_inFlight.empty() && m_pending.empty() ? kRestartFrames : kToneSeparationFrames;
}

WaveOutDevice::Queued WaveOutDevice::queueTone(std::int32_t frequencyHz, std::int64_t frames,
                                               Timbre timbre)
{
    std::unique_lock lock(m_mutex);
    if (m_loop) {
        lock.unlock();
        return queuePiece(frequencyHz, frames, timbre);
    }
    if (m_broken) {
        return {};
    }
    m_pending.push_back({0, leadIn(), 0, std::nullopt});
    m_pending.push_back({frequencyHz, frames, 0, std::nullopt, timbre});
    const std::int64_t end = m_written + pendingFrames();
    m_pending.push_back({0, kPeriodFlushFrames, 0, std::nullopt});
    wake();
    return {end, false};
}

WaveOutDevice::Queued WaveOutDevice::queuePiece(std::int32_t frequencyHz, std::int64_t frames,
                                                Timbre timbre)
{
    const std::lock_guard lock(m_mutex);
    if (m_broken) {
        return {};
    }
    std::int64_t start = 0;
    if (!m_loop) {
        m_pending.push_back({0, leadIn(), 0, std::nullopt});
        m_loop.emplace(frequencyHz, kToneSampleRate, timbre);
    } else {
        // The new pitch and timbre follow the piece before, all of it: at
        // its end, or where the loop has got to when this one comes late.
        start = std::max(m_loop->rendered(), m_loopQueued);
        m_loop->setToneAt(start, frequencyHz, timbre);
    }
    m_loopQueued = start + frames;
    // A piece has ended once all of it is queued but for the last
    // kTickAheadFrames, the device playing what was queued before: the next
    // tick's piece then joins it at its end, or endLoop fades it out there,
    // rather than after the time the queue takes to play. What the call waits
    // for keeps the pace of the pieces, each one queued as the one before
    // nears the device.
    const std::int64_t end = m_written + pendingFrames() + (m_loopQueued - m_loop->rendered());
    wake();
    return {std::max<std::int64_t>(0, end - kQueueAheadFrames - kTickAheadFrames), true};
}

void WaveOutDevice::endLoop()
{
    const std::lock_guard lock(m_mutex);
    if (!m_loop) {
        return;
    }
    // After the last piece queued, all of it.
    fadeLoopOutAt(m_loopQueued);
    wake();
}

void WaveOutDevice::fadeLoopOutAt(std::int64_t frame)
{
    m_loop->fadeOutAt(frame);
    Segment fade;
    fade.fadingLoop = std::move(m_loop);
    m_pending.push_back(std::move(fade));
    m_pending.push_back({0, kPeriodFlushFrames, 0, std::nullopt});
    m_loop.reset();
}

bool WaveOutDevice::waitPlayed(std::int64_t frame, Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, deadline, [&] { return m_position.played >= frame || m_broken; });
    return m_position.played >= frame;
}

void WaveOutDevice::drain(Clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, deadline, [this] {
        return m_broken || (m_pending.empty() && !m_loop && m_position.played >= m_written);
    });
}

bool WaveOutDevice::broken() const
{
    const std::lock_guard lock(m_mutex);
    return m_broken;
}

void WaveOutDevice::close(Clock::duration budget)
{
    std::unique_lock lock(m_mutex);
    m_stop = true;
    wake();
    m_changed.wait_for(lock, budget, [this] { return m_closed; });
}

void WaveOutDevice::run()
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
void WaveOutDevice::reap(std::unique_lock<std::mutex>& lock)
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
void WaveOutDevice::readPosition(std::unique_lock<std::mutex>& lock)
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

// Writes blocks until kQueueAheadFrames are queued or there is nothing to play.
// The block counts as written before the call, which only this thread
// makes: the lock is let go during it.
void WaveOutDevice::fill(std::unique_lock<std::mutex>& lock)
{
    while (!m_broken && !m_free.empty() && m_written - m_position.played < kQueueAheadFrames) {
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
std::int64_t WaveOutDevice::render(std::span<std::int16_t> out)
{
    // A loop that no piece has joined for kCarryOnFrames after its last one
    // fades out by itself there.
    if (m_loop && m_pending.empty() &&
        m_loop->rendered() + static_cast<std::int64_t>(out.size()) >
            m_loopQueued + kCarryOnFrames) {
        fadeLoopOutAt(m_loopQueued + kCarryOnFrames);
    }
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
            synthesizeToneFrames(segment.frequencyHz, segment.total, segment.done, part,
                                 kToneSampleRate, segment.timbre);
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

} // namespace diapason
