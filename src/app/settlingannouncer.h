// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <chrono>
#include <optional>

namespace diapason {

// A screen reader speaks each result it is given whole, and a result given
// while the user types on comes after the keys that followed it. So a result
// waits a moment before it is told: a result that a later one replaces, or
// that the user's next action withdraws, is never told, and the last of a
// burst is told once. (A key typed during a tone withdraws the result at
// once, though it waits for the tone's end, app/formlogic.h.)
class SettlingAnnouncer final : public Announcer
{
public:
    // Long enough for the next key of a burst, short beside a tone
    // (kConversionToneMs), which already comes first.
    static constexpr std::chrono::milliseconds kSettle{100};

    SettlingAnnouncer(Announcer& announcer, SettleTimer& timer);

    // Replaces a result not yet told and waits again.
    void announce(const Text& text) override;
    void withdraw() override;

    // The timer's callback: tells the result waiting, if one still is.
    void settled();

private:
    Announcer& m_announcer;
    SettleTimer& m_timer;
    std::optional<Text> m_waiting;
};

} // namespace diapason
