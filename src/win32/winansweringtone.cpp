// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winansweringtone.h"

namespace diapason {

namespace {

// How long the wait may go without a look at the call, should the wake-up
// of its return be missed: it costs nothing when none is.
constexpr DWORD kLookAtCallMs = 50;

// The tone this thread waits for: how to tell its call has returned, and
// what wakes the wait when it has.
struct Waited
{
    const CallReturned* returned;
    HANDLE woken;
};
thread_local const Waited* t_waited = nullptr;

// Answers the messages sent to this thread until the call has returned.
void answerUntilReturned(const Waited& waited)
{
    while (!(*waited.returned)(std::chrono::milliseconds(0))) {
        // Wakes for a message sent from another thread or process, or for
        // the call's return; only the sent messages are taken, posted ones
        // and the input stay where they are.
        MsgWaitForMultipleObjectsEx(waited.woken != nullptr ? 1 : 0, &waited.woken, kLookAtCallMs,
                                    QS_SENDMESSAGE, 0);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

} // namespace

WinAnsweringTone::WinAnsweringTone(ToneOutput& tone)
    : ThreadedToneOutput(tone), m_returned(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
}

WinAnsweringTone::~WinAnsweringTone()
{
    if (m_returned != nullptr) {
        CloseHandle(m_returned);
    }
}

void WinAnsweringTone::callReturned()
{
    if (m_returned != nullptr) {
        SetEvent(m_returned);
    }
}

void WinAnsweringTone::serveWhileCalled(const CallReturned& returned)
{
    const Waited waited = {&returned, m_returned};
    const Waited* const outer = t_waited;
    t_waited = &waited;
    answerUntilReturned(waited);
    t_waited = outer;
}

bool waitingForTone() { return t_waited != nullptr; }

void answerUntilToneEnds()
{
    if (t_waited != nullptr) {
        answerUntilReturned(*t_waited);
    }
}

namespace {

// Input sent rather than typed or clicked, by another program acting as the
// user: a key, a click, a menu asked for, a system command (a close, a move,
// a menu, each with a loop of its own that would take the queued input).
bool isSentInput(UINT message)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP:
    case WM_CONTEXTMENU: // the timbre's menu, a box's own
    case WM_SYSCOMMAND:  // the timbre's items too
        return true;
    default:
        return false;
    }
}

} // namespace

DuringTone windowDuringTone(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_COMMAND: // a control's notification, a press from outside
    case WM_TIMER:
    case WM_CLOSE:
        return DuringTone::Hold;
    case WM_ACTIVATE:
        // The focus given back to a control waits; the control that had it
        // as the window goes inactive is noted now, while it still has it.
        return LOWORD(wParam) == WA_INACTIVE ? DuringTone::Answer : DuringTone::Hold;
    default:
        return isSentInput(message) ? DuringTone::Hold : DuringTone::Answer;
    }
}

DuringTone controlDuringTone(UINT message)
{
    switch (message) {
    case BM_CLICK:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_SETTEXT:
    case EM_REPLACESEL:
    case EM_SETSEL:
    case EM_UNDO:
    case WM_UNDO:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
        return DuringTone::Hold;
    default:
        return isSentInput(message) ? DuringTone::Hold : DuringTone::Answer;
    }
}

void HeldMessages::hold(HWND to, UINT message, WPARAM wParam, LPARAM lParam)
{
    Held held = {to, message, wParam, lParam, std::nullopt};
    if ((message == WM_SETTEXT || message == EM_REPLACESEL) && lParam != 0) {
        held.text = std::wstring(reinterpret_cast<const wchar_t*>(lParam));
    }
    m_held.push_back(std::move(held));
    PostMessageW(m_window, m_take, 0, 0);
}

void HeldMessages::takeOne()
{
    if (m_held.empty()) {
        return;
    }
    const Held held = std::move(m_held.front());
    m_held.pop_front();
    if (IsWindow(held.to)) {
        SendMessageW(held.to, held.message, held.wParam,
                     held.text ? reinterpret_cast<LPARAM>(held.text->c_str()) : held.lParam);
    }
}

} // namespace diapason
