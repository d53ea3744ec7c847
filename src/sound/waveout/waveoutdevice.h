// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Windows' default audio device through winmm's waveOut, and the thread that
// feeds it in small blocks: what WaveOutToneOutput plays on.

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
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mmsystem.h>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace diapason {

// The open device and the thread that feeds it. Callers only change what is
// to be played, under the lock; the thread alone writes to the device, so
// that a device that stops answering holds that thread and no caller.
class WaveOutDevice : public std::enable_shared_from_this<WaveOutDevice>
{
public:
    // Small blocks, so that what is queued ahead of the playback can stay
    // short: it is what a piece of the loop waits behind before its pitch is
    // heard.
    static constexpr std::int64_t kBlockFrames = kToneSampleRate / 200; // 5 ms
    static constexpr std::size_t kBlockCount = 20 + 2;

    // The device opens on its own thread: whether it has, waitOpen says.
    // Once the system has opened it, its warm-up is waited out past the
    // deadline, within its own budget.
    static std::shared_ptr<WaveOutDevice> start();
    bool waitOpen(std::chrono::steady_clock::time_point deadline);
    bool opening() const;
    ~WaveOutDevice();
    WaveOutDevice(const WaveOutDevice&) = delete;
    WaveOutDevice& operator=(const WaveOutDevice&) = delete;

    // What a request waits for: the stream frame the device has played
    // when the request has ended (-1 when the device has failed), and
    // whether it joined the loop. A tone asked for while the loop carries on
    // joins it, as a piece does.
    struct Queued
    {
        std::int64_t until = -1;
        bool joined = false;
    };
    Queued queueTone(std::int32_t frequencyHz, std::int64_t frames, Timbre timbre);
    Queued queuePiece(std::int32_t frequencyHz, std::int64_t frames, Timbre timbre);
    void endLoop();

    // Until the device has played up to `frame` (by its position, as far as
    // the blocks it gave back say so too), or has failed, or the deadline
    // has passed; whether it has played it.
    bool waitPlayed(std::int64_t frame, std::chrono::steady_clock::time_point deadline);
    bool broken() const;
    // Until all that was asked for has played, or the deadline.
    void drain(std::chrono::steady_clock::time_point deadline);
    // The thread closes the device and ends; within `budget` if it can.
    void close(std::chrono::steady_clock::duration budget);

    // Through start() only: its thread holds it.
    WaveOutDevice() = default;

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
        Timbre timbre = Timbre::Pure;
        std::int64_t left() const { return fadingLoop ? fadingLoop->fadeOutLeft() : total - done; }
    };

    bool openDevice();
    void run();
    void reap(std::unique_lock<std::mutex>& lock);
    void readPosition(std::unique_lock<std::mutex>& lock);
    void fill(std::unique_lock<std::mutex>& lock);
    std::int64_t render(std::span<std::int16_t> out);
    // The loop fades out from its `frame` on and is then gone; under m_mutex.
    void fadeLoopOutAt(std::int64_t frame);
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
    // The loop's frame where the last piece queued ends.
    std::int64_t m_loopQueued = 0;
    // Once the system has opened the device, and then until when its warm-up
    // may go on.
    bool m_systemOpened = false;
    std::optional<std::chrono::steady_clock::time_point> m_warmUpUntil;
    bool m_open = false;
    bool m_stop = false;
    bool m_broken = false;
    bool m_closed = false;
};

} // namespace diapason
