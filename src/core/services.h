// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Platform facilities the logic calls on. platform/ provides the real ones,
// the tests provide recording ones.

#include "panel.h"

#include <cstdint>
#include <optional>

namespace diapason {

// Sounds a frequency for a duration and returns once the tone has ended.
// It never reports a failure: a tone that cannot be sounded is silence.
class ToneOutput
{
public:
    virtual ~ToneOutput() = default;
    virtual void play(std::int32_t frequencyHz, std::int32_t durationMs) = 0;
};

// The user's locale's text-to-int32 conversion: a decimal fraction rounds to
// the nearest integer, halves to even; empty text, text that is no number and
// numbers outside the int32 range give no value.
class NumberConversion
{
public:
    virtual ~NumberConversion() = default;
    virtual std::optional<std::int32_t> toInt32(const Text& text) const = 0;
};

// A modal message box with an OK button only; returns once it is closed.
class MessageDialog
{
public:
    virtual ~MessageDialog() = default;
    virtual void showMessage(const Text& text) = 0;
};

// Handles every window event already waiting, then returns. Returns false once
// the window has been closed, so the caller touches it no further.
class EventPump
{
public:
    virtual ~EventPump() = default;
    virtual bool processPendingEvents() = 0;
};

} // namespace diapason
