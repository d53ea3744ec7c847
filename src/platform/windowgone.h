// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class QWidget;

namespace diapason {

// Any other client may destroy the window's X window (`xdotool windowclose`
// does): the X server then only tells us with a DestroyNotify, which the
// toolkit leaves unheeded, so the program would run on with no window and
// the loop sounding. Heard here, it calls `gone`, which ends the program as
// a close does.
// Wayland has nothing of the kind: a compositor asks for a close.
class WindowGoneFilter final : public QObject, public QAbstractNativeEventFilter
{
public:
    WindowGoneFilter(const QWidget& window, std::function<void()> gone, QObject* parent = nullptr);
    ~WindowGoneFilter() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    const QWidget& m_window;
    std::function<void()> m_gone;
    bool m_seen = false;
};

} // namespace diapason
