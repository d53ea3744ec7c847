// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// For tests on real widgets: a recording tone whose reports come through the
// window's event loop, as the real output's do.

#include "fakes.h"

#include <QMetaObject>
#include <QObject>
#include <functional>
#include <utility>

namespace diapason::testing {

// Each tone's report posted on the window as soon as it is asked for, and
// dropped once the window is gone.
struct ReportsOnEventLoop
{
    ReportsOnEventLoop(RecordingTone& tone, QObject& window)
    {
        tone.reportThrough = [&window](std::function<void()> report) {
            QMetaObject::invokeMethod(&window, std::move(report), Qt::QueuedConnection);
        };
    }
};

} // namespace diapason::testing
