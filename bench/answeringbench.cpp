// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What answering the screen reader during a tone costs the loop: how much
// later than the wrapped output's own return each call of the window's
// answering tone returns (the loop's next piece starts that much later), for
// tones of a few lengths, and the whole cost of a call that sounds nothing.
// Built for either window: AnsweringTone on Linux, WinAnsweringTone on
// Windows (run under Wine).

#ifdef _WIN32
#include "winansweringtone.h"
#else
#include "answeringtone.h"

#include <QCoreApplication>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Holds its caller for the tone's length, as the sound layer's outputs do,
// and notes when it let go.
class SleepingTone final : public diapason::ToneOutput
{
public:
    Clock::time_point returned;
    void play(std::int32_t /*frequencyHz*/, std::int32_t durationMs) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
        returned = Clock::now();
    }
};

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

void report(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&values](double share) {
        return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1))];
    };
    std::printf("%-34s median %7.1f us  p99 %7.1f us  max %7.1f us  (%zu calls)\n", what, at(0.5),
                at(0.99), values.back(), values.size());
}

} // namespace

int main(int argc, char* argv[])
{
    SleepingTone inner;
#ifdef _WIN32
    static_cast<void>(argc);
    static_cast<void>(argv);
    diapason::WinAnsweringTone tone(inner);
#else
    QCoreApplication app(argc, argv);
    diapason::AnsweringTone tone(inner);
#endif

    for (const std::int32_t ms : {0, 10, 100}) {
        std::vector<double> late;
        std::vector<double> whole;
        const int calls = ms >= 100 ? 50 : 500;
        for (int i = 0; i < calls; ++i) {
            const Clock::time_point asked = Clock::now();
            tone.playLoopPiece(440, ms);
            const Clock::time_point back = Clock::now();
            late.push_back(microseconds(back - inner.returned));
            whole.push_back(microseconds(back - asked) - 1000.0 * ms);
        }
        char what[64];
        std::snprintf(what, sizeof what, "%d ms: back after the output", ms);
        report(what, late);
        std::snprintf(what, sizeof what, "%d ms: beyond the tone's length", ms);
        report(what, whole);
    }
    return 0;
}
