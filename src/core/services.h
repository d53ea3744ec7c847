// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Platform facilities the logic calls on. The real ones are the front ends'
// (platform/ and ui/ for Qt, win32/) and the sound layer's (sound/); the
// tests provide recording ones.

#include "panel.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace diapason {

// The colour of every tone: the pure sine, the default, or a tone rich in
// harmonics, whose pitch a small loudspeaker carries even where it cannot
// play the fundamental.
enum class Timbre {
    Pure,
    Rich,
};

// Sounds a frequency for a duration and returns once the tone has ended.
// It never reports a failure: a tone that cannot be sounded is silence.
class ToneOutput
{
public:
    virtual ~ToneOutput() = default;

    // A tone of its own: it fades in and out, and at least 2 ms of silence
    // stand between it and the tone before it. Asked for while a loop
    // carries on (see playLoopPiece), it joins the loop instead, as a piece
    // does, and the loop carries on after it at its pitch.
    virtual void play(std::int32_t frequencyHz, std::int32_t durationMs) = 0;

    // One piece of the loop. It joins what sounds before it (the piece
    // before, or a tone asked for in between) with no fade and no gap, the
    // phase carrying on and the pitch changing at the join; only the piece
    // that starts a loop fades in. It returns once the piece has ended, as
    // play() does (an output whose device plays out whatever it holds may
    // return once the whole piece is queued, so that what follows joins at
    // the piece's very end), but the tone carries on past that end, so that
    // the next piece finds it still sounding even when it comes late, until
    // a piece joins it or endLoop() fades it out. An output that cannot join pieces
    // plays them as tones of their own.
    virtual void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
    {
        play(frequencyHz, durationMs);
    }

    // The loop has stopped: what carries on after its last piece fades out
    // now, as a tone's end does. Nothing happens when no loop carries on.
    virtual void endLoop() {}

    // The timbre of the tones and pieces asked for from now on; a loop that
    // carries on takes it at its next piece, phase-continuous. An output
    // with one timbre only keeps it.
    virtual void setTimbre(Timbre /*timbre*/) {}
};

// The window's tone output. play() and playLoopPiece() start the tone and
// return at once; the window's thread never waits for sound. Each tone and
// piece is reported once it has ended, to the function given to reportTo(),
// on the window's thread through its event loop, in the order asked: played
// to its end, or failed, or skipped, and within its duration and 250 ms
// however the device fares. Calls made before a report are made in order
// after the tones already asked for.
class ReportingToneOutput : public ToneOutput
{
public:
    virtual void reportTo(std::function<void()> ended) = 0;
};

// The user's locale's text-to-int32 conversion: a decimal fraction rounds to
// the nearest integer, halves to even; empty text, text that is no number and
// numbers outside the int32 range give no value. What counts as a number is
// localeDecimalToInt32's, on both windows.
class NumberConversion
{
public:
    virtual ~NumberConversion() = default;
    virtual std::optional<std::int32_t> toInt32(const Text& text) const = 0;
};

// How every conversion ends once it has read its number: a finite value
// rounded to the nearest integer, halves to even; nothing outside the int32
// range, nor for infinities and NaN.
std::optional<std::int32_t> roundedToInt32(double value);

// A number as a person writes one in a box: an optional minus sign, digits,
// and the locale's decimal separator with more digits (digits on one side of
// it at least), rounded as roundedToInt32 does. Nothing else: no blanks, no
// plus sign, no digit grouping and no exponent, which a frequency is never
// written with and which would turn a slip of the keyboard ("4e4", "1,000"
// in a locale whose separator is the point) into a tone far from the typed one.
std::optional<std::int32_t> localeDecimalToInt32(const Text& text, const Text& decimalSeparator);

// A modal message box with an OK button only; returns once it is closed.
// Its title is the program's name, and the box is at least
// messageBoxLeastWidth wide so that the title reads whole.
class MessageDialog
{
public:
    virtual ~MessageDialog() = default;
    virtual void showMessage(const Text& text) = 0;
};

// The least width of the message box's frame for its title to read whole in
// a stock title bar, from the title's width and the height of a line, both
// in the title bar's font: a title bar is about two lines of that font high,
// its icon and its minimise, maximise and close buttons about that square,
// with a line's margin at each end, ten lines besides the title. (A toolkit
// sizes a box for its title with a fixed 50 px to spare, where a stock
// window manager shows the first letter of "Diapason".)
int messageBoxLeastWidth(int titleWidth, int titleLineHeight);

// Tells a screen reader a result where the user is: the value the other box
// now holds, which a screen reader would not read out by itself, given
// without moving the focus.
class Announcer
{
public:
    virtual ~Announcer() = default;
    virtual void announce(const Text& text) = 0;
    // The user has done something since: a result not yet told is no longer
    // the one to tell. One that tells at once has nothing left to withdraw.
    virtual void withdraw() {}
};

// A single wait on the window's thread: restart() (re)starts it, stop()
// ends it; once it has passed, with the window's thread free, its owner's
// callback runs once.
class SettleTimer
{
public:
    virtual ~SettleTimer() = default;
    virtual void restart() = 0;
    virtual void stop() = 0;
};

// The tick's pending-events step: what waited has been taken when it runs.
// Returns false once the window has been closed, so the caller touches it no
// further.
class EventPump
{
public:
    virtual ~EventPump() = default;
    virtual bool processPendingEvents() = 0;
};

// The window's Timer1, which paces the loop. It only has to tick while the
// loop toggle is pushed in: the rest of the time the program sleeps.
//
// start() makes it tick, the first tick as soon as the window's thread is
// free rather than an interval later (the loop's first piece should sound as
// soon as a typed note does), then one each interval; stop() ends the ticks,
// though one already on its way may still come. The window's logic
// (app/formlogic.h) holds the rest of the rules, so that an implementation
// need not: it starts only a stopped timer and stops only a running one (a
// start while it runs would put off a tick that is due), drops a tick that
// comes after a stop or after the window's close, stops it while a tone
// sounds (the tick it would give then comes with the tone's report) and
// never runs a tick inside another.
class LoopTimer
{
public:
    virtual ~LoopTimer() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace diapason
