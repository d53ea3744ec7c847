// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's tone output. A tone or a loop piece is handed to the sound
// device's own thread and the call returns at once; its end is reported on
// the window's thread, through the window's event loop, once the device has
// played it, or could not, or has overrun its bound. The window's thread
// never waits for sound.

#include "services.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace diapason {

// Runs a callable on the window's thread, after what already waits in its
// event loop. Called from the sound's threads.
using PostToWindow = std::function<void(std::function<void()>)>;

class ToneReports final : public ReportingToneOutput
{
public:
    // The device's calls are made one after another, in the order asked, on
    // a thread of the output's own, as the command line would make them.
    ToneReports(ToneOutput& device, PostToWindow post);
    // Every call already asked for is made (the loop's fade-out among them);
    // reports no longer go to the window.
    ~ToneReports() override;
    ToneReports(const ToneReports&) = delete;
    ToneReports& operator=(const ToneReports&) = delete;

    void play(std::int32_t frequencyHz, std::int32_t durationMs) override;
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) override;
    void endLoop() override;
    void setTimbre(Timbre timbre) override;
    void reportTo(std::function<void()> ended) override;

private:
    using Clock = std::chrono::steady_clock;

    struct Call
    {
        std::function<void(ToneOutput&)> make;
        // The report's number, for a tone or a piece; 0 for the rest.
        std::uint64_t report;
    };

    // A report still to post: by when, at the latest, and whether its call
    // has returned.
    struct Report
    {
        std::uint64_t number;
        Clock::time_point due;
        bool returned = false;
    };

    // What the posted reports share with this output, which may be gone by
    // the time one reaches the window's event loop.
    struct Shared
    {
        std::mutex mutex;
        std::function<void()> ended;
    };

    void ask(std::function<void(ToneOutput&)> make, std::int32_t durationMs, bool reported);
    void makeCalls();
    void watchOverruns();
    // Posts, in order, the reports at the front whose calls have returned or
    // overrun. Under m_mutex.
    void postDue();

    ToneOutput& m_device;
    PostToWindow m_post;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Call> m_calls; // asked for and not yet made
    std::deque<Report> m_reports;
    std::uint64_t m_lastReport = 0;
    Clock::time_point m_lastDue{};
    bool m_quit = false;
    std::thread m_maker;
    std::thread m_watcher;
};

} // namespace diapason
