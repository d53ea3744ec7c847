// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The platform layer: what the converter core asks of the system, made of Qt
// and the sound server. The panel bound to the widgets (widgetpanel.h), the
// tone outputs (tone_*.h) and, here, the locale's number conversion, the
// message box and the pending-events step. Nothing here decides anything the
// program does: that lives in core/ and app/.

#include "services.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <string>

class QWidget;

namespace diapason {

// Text to int32 the way the user writes numbers: the locale's decimal mark
// and digit grouping, a fraction rounded to the nearest integer with halves
// to the even neighbour.
class LocaleNumbers final : public NumberConversion
{
public:
    explicit LocaleNumbers(const QLocale& locale = QLocale());
    std::optional<std::int32_t> toInt32(const Text& text) const override;

private:
    QLocale m_locale;
};

// The decimal separator of the user's locale as UTF-8, the one LocaleNumbers
// reads: the command line's --a4 takes it too.
std::string userDecimalSeparator();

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

// Runs the window events already waiting. Tells the caller once the window
// has been closed by one of them, so a loop tick leaves it alone.
class QtEventPump final : public QObject, public EventPump
{
public:
    explicit QtEventPump(QWidget& window);
    bool processPendingEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    bool m_closeSeen = false;
};

} // namespace diapason
