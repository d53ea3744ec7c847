// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// A tone holds the window's thread for its whole length: that paces the loop,
// and nothing the user does runs in the middle of a tone. A screen reader
// cannot wait that long: it gives up on a question after 0.8 s and takes a
// window that does not answer for dead. So while a tone sounds, the window's
// thread answers the screen reader's questions (names, roles, states, texts,
// places) and nothing else: its actions (a press, a text written, the focus
// asked for), the user's keys and clicks, timers and every other event wait,
// in their order, for the tone's end, as they did before.

#include "tonethread.h"

#include <QString>

namespace diapason {

// The tone output of the window: each call is made by the output it wraps,
// on a thread of its own (ThreadedToneOutput), while the window's thread
// answers the screen reader until the call returns. Built after the
// application, on the window's thread.
class AnsweringTone final : public ThreadedToneOutput
{
public:
    explicit AnsweringTone(ToneOutput& tone);

private:
    void serveWhileCalled(const CallReturned& returned) override;
};

// The pending-events step: the screen reader's actions that the last tone
// held, run before anything else waiting, once they have come back from
// QtDBus's thread (a moment after the tone). Nothing when none was held.
void takeHeldScreenReaderActions();

// Whether a screen reader's call, by its D-Bus interface and member, only
// asks (and may be answered during a tone) rather than acts. Anything not
// known to be a question counts as an action, which waits.
bool isScreenReaderQuestion(const QString& interface, const QString& member);

} // namespace diapason
