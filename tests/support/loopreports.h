// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// For tests on real widgets: a recording tone whose reports come through the
// window's event loop, as the real output's do.

#include "fakes.h"

#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

namespace diapason::testing {

// Each tone's report posted on the window as soon as it is asked for, and
// dropped once the window is gone.
// With a delay, each after that long, as a tone that takes its time.
struct ReportsOnEventLoop
{
    ReportsOnEventLoop(RecordingTone& tone, QObject& window, int delayMs = 0)
    {
        tone.reportThrough = [&window, delayMs](std::function<void()> report) {
            if (delayMs > 0) {
                QTimer::singleShot(delayMs, &window, std::move(report));
            } else {
                QMetaObject::invokeMethod(&window, std::move(report), Qt::QueuedConnection);
            }
        };
    }
};

// Until the window's tones have ended and what waited for them has been
// taken; false if it still holds input after the sanity deadline.
template <typename Window>
bool settled(const Window& window)
{
    return QTest::qWaitFor([&window] { return !window.holding(); }, 5000);
}

} // namespace diapason::testing
