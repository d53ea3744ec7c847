// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The platform layer: what the converter core asks of the system, made of Qt.
// The panel bound to the widgets (widgetpanel.h), the texts between the panel
// and Qt (qttext.h), Qt's own translations (qttranslations.h), the sound
// layer's log bound to a logging category (soundlogging.h), the ends that
// come from outside the window (signalexit.h, windowgone.h, toolkitexit.h),
// the input held for a tone (heldinput.h) and, here, the locale's number
// conversion, the message box, Timer1 and the posting of the tones' reports.
// The tone outputs are the sound layer's (src/sound), which knows no Qt.
// What the program does is decided in core/ and app/; what is decided here is
// how Qt is made to do it: which Qt event is which input (heldinput.h), how
// wide the message box is for its title to read whole.

#include "services.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace diapason {

// Text to int32 the way the user writes numbers (localeDecimalToInt32) with
// the locale's decimal mark.
class LocaleNumbers final : public NumberConversion
{
public:
    explicit LocaleNumbers(const QLocale& locale = QLocale());
    std::optional<std::int32_t> toInt32(const Text& text) const override;

private:
    QLocale m_locale;
};

// The one message box of the program: modal to the window, OK only, no icon,
// plain text, titled with the application's name rather than the window's.
class WindowMessageBox final : public MessageDialog
{
public:
    explicit WindowMessageBox(QWidget& window);
    void showMessage(const Text& text) override;

private:
    QWidget& m_window;
};

// Runs a callable on the application's thread from its event loop, after
// what already waits there; nothing once the application is gone. From any
// thread: the tone output's reports come this way.
void postToApplication(std::function<void()> call);

// Timer1 on a QTimer, under LoopTimer's contract. The window's logic calls
// start only while it sleeps (QTimer::start would restart the interval of a
// running timer and put off a tick that is due).
class QtLoopTimer final : public QObject, public LoopTimer
{
public:
    QtLoopTimer(QTimer& timer, int intervalMs);
    void start() override;
    void stop() override;

private:
    QTimer& m_timer;
    int m_intervalMs;
};

// A single-shot QTimer of its own that runs `settled` once the wait has
// passed; a restart waits the whole time again.
class QtSettleTimer final : public SettleTimer
{
public:
    QtSettleTimer(std::chrono::milliseconds wait, std::function<void()> settled);
    void restart() override;
    void stop() override;

private:
    QTimer m_timer;
};

} // namespace diapason
