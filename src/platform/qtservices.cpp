// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtservices.h"

#include "qttext.h"
#include "userlocale.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>
#include <QWidget>

namespace diapason {

LocaleNumbers::LocaleNumbers(const QLocale& locale) : m_locale(locale) {}

std::optional<std::int32_t> LocaleNumbers::toInt32(const Text& text) const
{
    // Not QLocale::toDouble, which takes digit grouping, blanks, a plus sign
    // and exponents: what a number box accepts is the same on both windows.
    return localeDecimalToInt32(text, toText(m_locale.decimalPoint()));
}

std::string userDecimalSeparator() { return QLocale().decimalPoint().toStdString(); }

namespace {

// The title bar is the window manager's: the title in its font, most often
// bold, between the box's icon on one side and its buttons on the other.
int titleBarWidth(const QString& title)
{
    // Qt's own guess at the title bar's font, which the desktop's theme gives.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return messageBoxLeastWidth(metrics.horizontalAdvance(title), metrics.height());
}

} // namespace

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
    // The box fixes its own size from its layout's least width whenever it is
    // laid out: an empty row of the title bar's width widens it and leaves
    // its height as it was.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(titleBarWidth(box.windowTitle()), 0, QSizePolicy::Fixed,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

void postToApplication(std::function<void()> call)
{
    if (QCoreApplication* const application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
    }
}

QtLoopTimer::QtLoopTimer(QTimer& timer, int intervalMs) : m_timer(timer), m_intervalMs(intervalMs)
{
    // Connected before the window's tick: from the first tick on, the usual
    // pace.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_timer.interval() != m_intervalMs) {
            m_timer.setInterval(m_intervalMs);
        }
    });
}

void QtLoopTimer::start()
{
    // The first tick at once.
    m_timer.start(0);
}

void QtLoopTimer::stop() { m_timer.stop(); }

QtSettleTimer::QtSettleTimer(std::chrono::milliseconds wait, std::function<void()> settled)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(wait);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(settled));
}

void QtSettleTimer::restart() { m_timer.start(); }

void QtSettleTimer::stop() { m_timer.stop(); }

} // namespace diapason
