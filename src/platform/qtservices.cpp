// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtservices.h"

#include "qttext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <cmath>
#include <limits>

namespace diapason {

LocaleNumbers::LocaleNumbers(const QLocale& locale) : m_locale(locale) {}

std::optional<std::int32_t> LocaleNumbers::toInt32(const Text& text) const
{
    bool ok = false;
    const double value = m_locale.toDouble(toQString(text), &ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    // nearbyint in the default rounding mode: halves go to the even neighbour.
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

WindowMessageBox::WindowMessageBox(QWidget& window) : m_window(window) {}

void WindowMessageBox::showMessage(const Text& text)
{
    QMessageBox box(&m_window);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

QtEventPump::QtEventPump(QWidget& window) : m_window(&window) { window.installEventFilter(this); }

bool QtEventPump::processPendingEvents()
{
    QCoreApplication::processEvents();
    // A close that was accepted hides the window; one that was ignored, or a
    // window not shown yet, is still open.
    return m_window && !(m_closeSeen && m_window->isHidden());
}

bool QtEventPump::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Close) {
            m_closeSeen = true;
        } else if (event->type() == QEvent::Show) {
            m_closeSeen = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace diapason
