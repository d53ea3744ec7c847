// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The converter core: the panel values as the logic sees them, the guard that
// keeps the two live conversions from setting each other off, the two
// conversions and the tone request. Nothing here knows Qt or any window: the
// window and the sound come in through the small interfaces of this header
// and services.h, so the whole logic runs against in-memory stand-ins too.

#include <cstdint>
#include <string>

namespace diapason {

// Panel texts are sequences of Unicode code points; every length and cut in
// the logic counts code points.
using Text = std::u32string;

// The six values the window shows, as the logic reads and writes them.
//
// The contract that the conversions rely on:
//  - setNoteText and setFreqText raise the box's Change inside the write,
//    before the call returns (an implementation may skip a write that leaves
//    the text as it was, and then raises nothing);
//  - setFlatState with a value different from the current one raises the flat
//    box's Click inside the write, the new value already readable; a write of
//    the current value raises nothing;
//  - caption writes raise nothing.
class Panel
{
public:
    virtual ~Panel() = default;

    virtual Text noteText() const = 0;
    virtual void setNoteText(const Text& text) = 0;

    virtual Text freqText() const = 0;
    virtual void setFreqText(const Text& text) = 0;

    // 0 unchecked, 1 checked.
    virtual std::int16_t flatState() const = 0;
    virtual void setFlatState(std::int16_t value) = 0;

    // 1 while the loop toggle is pushed in.
    virtual std::int16_t loopState() const = 0;

    virtual Text freqCaption() const = 0;
    virtual void setFreqCaption(const Text& text) = 0;

    virtual void setNoteCaption(const Text& text) = 0;
};

} // namespace diapason
