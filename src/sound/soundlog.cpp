// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "soundlog.h"

#include <atomic>

namespace diapason {

namespace {

std::atomic<SoundLogSink> g_sink{nullptr};

} // namespace

void setSoundLog(SoundLogSink sink) { g_sink.store(sink); }

void soundLog(std::string_view line)
{
    if (const SoundLogSink sink = g_sink.load(); sink != nullptr) {
        sink(line);
    }
}

} // namespace diapason
