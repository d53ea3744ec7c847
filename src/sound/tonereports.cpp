// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tonereports.h"

#include "tonetiming.h"

#include <algorithm>

namespace diapason {

// Callers' requests become queued calls, which the maker thread runs on the device in order while
// the watcher thread looks out for those that overrun. ask() puts a call in m_calls and, for a
// tone or loop piece, a numbered report with a deadline in m_reports. Whichever comes first, the
// call's return or the deadline, lets postDue() take the report off the queue and post it, so it
// goes out once. Both queues are guarded by m_mutex, and m_changed wakes both threads.
ToneReports::ToneReports(ToneOutput& device, PostToWindow post)
    : m_device(device), m_post(std::move(post)), m_maker([this] { makeCalls(); }),
      m_watcher([this] { watchOverruns(); })
{
}

ToneReports::~ToneReports()
{
    reportTo(nullptr);
    {
        const std::lock_guard lock(m_mutex);
        // Set under the mutex, so a thread between testing m_quit and starting to wait cannot miss
        // the wake-up.
        m_quit = true;
    }
    m_changed.notify_all();
    // The maker leaves only when m_calls is empty, so this blocks while the remaining calls are
    // made.
    m_maker.join();
    m_watcher.join();
}

void ToneReports::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    ask([frequencyHz, durationMs](ToneOutput& device) { device.play(frequencyHz, durationMs); },
        durationMs, true);
}

void ToneReports::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    ask([frequencyHz,
         durationMs](ToneOutput& device) { device.playLoopPiece(frequencyHz, durationMs); },
        durationMs, true);
}

void ToneReports::endLoop()
{
    ask([](ToneOutput& device) { device.endLoop(); }, 0, false);
}

void ToneReports::setTimbre(Timbre timbre)
{
    ask([timbre](ToneOutput& device) { device.setTimbre(timbre); }, 0, false);
}

void ToneReports::reportTo(std::function<void()> ended)
{
    const std::lock_guard lock(m_shared->mutex);
    m_shared->ended = std::move(ended);
}

void ToneReports::ask(std::function<void(ToneOutput&)> make, std::int32_t durationMs, bool reported)
{
    {
        const std::lock_guard lock(m_mutex);
        std::uint64_t number = 0;
        // Deadlines add up: two 200 ms tones asked for together at time 0 are due at 200 ms and
        // 400 ms, plus one and two overrun allowances.
        if (reported) {
            // After the calls before it, which take their own time first.
            const Clock::time_point due = std::max(Clock::now(), m_lastDue) +
                                          std::chrono::milliseconds(std::max(durationMs, 0)) +
                                          kToneOverrunAtMost;
            m_lastDue = due;
            number = ++m_lastReport;
            m_reports.push_back({number, due});
        }
        m_calls.push_back({std::move(make), number});
    }
    m_changed.notify_all();
}

void ToneReports::makeCalls()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || !m_calls.empty(); });
        if (m_calls.empty()) {
            return; // every call asked for has been made
        }
        Call call = std::move(m_calls.front());
        m_calls.pop_front();
        // A tone whose end the window has been told of already, the device
        // having overrun before it, is not made: it would sound out of turn,
        // after what the window has done since.
        const bool told = call.report != 0 && std::none_of(m_reports.begin(), m_reports.end(),
                                                           [&call](const Report& r) {
                                                               return r.number == call.report;
                                                           });
        // Calls numbered 0 have no report and are never skipped.
        if (told) {
            continue;
        }
        // Unlocked while the device sounds, so ask() and the watcher can carry on.
        lock.unlock();
        try {
            call.make(m_device);
        } catch (...) {
            // A tone that cannot sound is silence; it is reported all the same.
        }
        lock.lock();
        // Looked up by number, since the watcher may have removed the report during the call.
        for (Report& report : m_reports) {
            if (report.number == call.report) {
                report.returned = true;
            }
        }
        postDue();
    }
}

void ToneReports::watchOverruns()
{
    std::unique_lock lock(m_mutex);
    while (!m_quit) {
        if (m_reports.empty()) {
            m_changed.wait(lock);
        } else {
            m_changed.wait_until(lock, m_reports.front().due);
        }
        postDue();
    }
}

void ToneReports::postDue()
{
    const Clock::time_point now = Clock::now();
    while (!m_reports.empty() && (m_reports.front().returned || now >= m_reports.front().due)) {
        m_reports.pop_front();
        // Runs under m_mutex, so m_post must not run the callable in place: a callback that asks
        // for the next tone would deadlock.
        m_post([shared = m_shared] {
            std::function<void()> ended;
            {
                const std::lock_guard lock(shared->mutex);
                // Copied out so that the callback runs unlocked and may itself call reportTo().
                ended = shared->ended;
            }
            if (ended) {
                ended();
            }
        });
    }
}

} // namespace diapason
