// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowgone.h"

#include <QCoreApplication>
#include <QWidget>
#include <utility>
#include <xcb/xcb.h>

namespace diapason {

WindowGoneFilter::WindowGoneFilter(const QWidget& window, std::function<void()> gone,
                                   QObject* parent)
    : QObject(parent), m_window(window), m_gone(std::move(gone))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowGoneFilter::~WindowGoneFilter()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool WindowGoneFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                         qintptr* /*result*/)
{
    if (m_seen || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit says the event was sent by a client rather than the server.
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY) {
        return false;
    }
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // Asked only now: a window not shown yet has no X window to compare.
    if (!m_window.testAttribute(Qt::WA_WState_Created) ||
        destroyed->window != static_cast<xcb_window_t>(m_window.winId())) {
        return false;
    }
    m_seen = true;
    // Now rather than posted: the close then waits only for the tone that
    // sounds, not behind what else is posted.
    m_gone();
    return false;
}

} // namespace diapason
