// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "answeringtone.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>

// QtDBus's message spy, exported by the library though no public header
// declares it: it sees every method call the process receives, on the
// application's thread, before the call is handed to the object it is for.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace diapason {

namespace {

// Where Qt's bridge answers a screen reader: one object for every accessible
// of the application, beneath this path.
const QString kAccessiblePath = QStringLiteral("/org/a11y/atspi/accessible");

// How often the window's thread looks for questions while a tone sounds: an
// answer waits that long at most, far below a screen reader's patience. A
// reader asks in bursts (a focus, a key, a result read out); between them,
// as through most of a drone, it is silent, and the look comes less often.
constexpr std::chrono::milliseconds kAnswerInterval{5};
constexpr std::chrono::milliseconds kQuietAnswerInterval{40};
// How long after a call the reader counts as asking still.
constexpr std::chrono::seconds kBurst{1};
// With no screen reader, the wait only wakes for the call's return: this is
// merely how long it may go without a look should that wake-up be missed.
constexpr std::chrono::seconds kUnansweredInterval{10};
// How long an action let go at a tone's end may take to come back from
// QtDBus's thread: a round trip of well under a millisecond.
constexpr std::chrono::milliseconds kActionReturn{50};
// A call seen by the spy whose delivery is older than this never came (an
// object that went away in between): it is forgotten.
constexpr std::chrono::seconds kNeverDelivered{3};

enum class CallKind { Question, Action };

struct Call
{
    CallKind kind;
    std::chrono::steady_clock::time_point seen;
};

// The screen reader's calls between QtDBus and the bridge.
//
// QtDBus hands each call received to the application's thread twice: first
// to the spy (a posted call on the application object), then, once the spy
// has seen it, to the bridge's object (a posted call on that object). The
// spy says which calls are questions; the bridge's calls come in the same
// order, so the gate knows, for each call posted to the bridge and not yet
// delivered, whether it asks or acts. While a tone sounds the window's thread
// delivers only those two kinds of posted calls, and the bridge's only while
// none of them acts; a call that acts keeps the spy until the tone has ended,
// so that it, and every call after it, comes after the tone, in order.
// Everything else (the window's input, timers, the program's own posted
// events) stays queued as it always did.
class ScreenReaderGate final : public QObject
{
public:
    static ScreenReaderGate& instance();

    // Answers the questions that come until over(interval) says the tone has
    // ended; over waits up to the interval for it.
    void answerWhile(const CallReturned& over);

    // Runs the actions that a tone held, once they are back from QtDBus.
    void takeHeldActions();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScreenReaderGate();
    static void spy(const QDBusMessage& message);
    void seen(const QDBusMessage& message);
    void answer(bool takeNewCalls);
    void deliverQuestions();
    bool actionUndelivered();

    QPointer<QObject> m_bridge;
    std::deque<Call> m_undelivered;
    const CallReturned* m_over = nullptr;
    std::chrono::steady_clock::time_point m_lastCall;
};

// The application's one gate, which goes with the application; the spy, which
// QtDBus keeps for the process's life, finds none after that.
QPointer<ScreenReaderGate> g_gate;

ScreenReaderGate& ScreenReaderGate::instance()
{
    if (g_gate == nullptr) {
        g_gate = new ScreenReaderGate;
    }
    return *g_gate;
}

ScreenReaderGate::ScreenReaderGate() : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
    // Once for the process: QtDBus has no way to take a spy back.
    static const bool spying = [] {
        qDBusAddSpyHook(&ScreenReaderGate::spy);
        return true;
    }();
    static_cast<void>(spying);
}

void ScreenReaderGate::spy(const QDBusMessage& message)
{
    // A call the process makes to itself is spied on in the caller's thread.
    const QCoreApplication* const application = QCoreApplication::instance();
    if (application != nullptr && QThread::currentThread() == application->thread() &&
        g_gate != nullptr) {
        g_gate->seen(message);
    }
}

void ScreenReaderGate::seen(const QDBusMessage& message)
{
    if (message.type() != QDBusMessage::MethodCallMessage ||
        !message.path().startsWith(kAccessiblePath)) {
        return;
    }
    const CallKind kind = isScreenReaderQuestion(message.interface(), message.member())
                              ? CallKind::Question
                              : CallKind::Action;
    if (kind == CallKind::Action && m_over != nullptr) {
        // Held here, the call goes on to the bridge only once the tone has
        // ended; the questions before it are answered meanwhile.
        answer(false);
    }
    m_lastCall = std::chrono::steady_clock::now();
    m_undelivered.push_back({kind, m_lastCall});
}

bool ScreenReaderGate::actionUndelivered()
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_undelivered.empty() && now - m_undelivered.front().seen > kNeverDelivered) {
        m_undelivered.pop_front();
    }
    return std::any_of(m_undelivered.begin(), m_undelivered.end(),
                       [](const Call& call) { return call.kind == CallKind::Action; });
}

void ScreenReaderGate::takeHeldActions()
{
    // Let go at the tone's end, an action comes back to the bridge a moment
    // later, when the loop's next tick may have begun its pending events
    // already: left there, it would wait a whole piece more, and every
    // question after it too.
    const auto deadline = std::chrono::steady_clock::now() + kActionReturn;
    while (m_bridge && actionUndelivered() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::sendPostedEvents(m_bridge, QEvent::MetaCall);
        if (actionUndelivered()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

bool ScreenReaderGate::eventFilter(QObject* watched, QEvent* event)
{
    // The bridge is the application's one virtual D-Bus object.
    if (event->type() == QEvent::MetaCall && watched->inherits("QDBusVirtualObject")) {
        m_bridge = watched;
        if (!m_undelivered.empty()) {
            m_undelivered.pop_front();
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScreenReaderGate::deliverQuestions()
{
    if (m_bridge && !actionUndelivered()) {
        QCoreApplication::sendPostedEvents(m_bridge, QEvent::MetaCall);
    }
}

void ScreenReaderGate::answer(bool takeNewCalls)
{
    do {
        deliverQuestions();
        if (takeNewCalls) {
            // The spy's posted calls, on the application object.
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        }
    } while (!(*m_over)(std::chrono::steady_clock::now() - m_lastCall < kBurst
                            ? kAnswerInterval
                            : kQuietAnswerInterval));
}

void ScreenReaderGate::answerWhile(const CallReturned& over)
{
    m_over = &over;
    answer(true);
    m_over = nullptr;
}

} // namespace

void takeHeldScreenReaderActions()
{
    if (QCoreApplication::instance() != nullptr) {
        ScreenReaderGate::instance().takeHeldActions();
    }
}

bool isScreenReaderQuestion(const QString& interface, const QString& member)
{
    if (interface == QLatin1String("org.freedesktop.DBus.Properties")) {
        return member == QLatin1String("Get") || member == QLatin1String("GetAll");
    }
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        interface == QLatin1String("org.freedesktop.DBus.Peer")) {
        return true;
    }
    // The accessibility interfaces' questions: GetName, GetState, GetText,
    // GetExtents, GetChildAtIndex..., IsSelected, IsChildSelected, Contains.
    return member.startsWith(QLatin1String("Get")) || member.startsWith(QLatin1String("Is")) ||
           member == QLatin1String("Contains");
}

AnsweringTone::AnsweringTone(ToneOutput& tone) : ThreadedToneOutput(tone)
{
    ScreenReaderGate::instance();
}

void AnsweringTone::serveWhileCalled(const CallReturned& returned)
{
    if (!QAccessible::isActive()) {
        // No screen reader listens, so none asks: a drone then wakes the
        // window's thread once a piece, not every few milliseconds. One that
        // comes during the tone is answered from the next tone on.
        while (!returned(kUnansweredInterval)) {
        }
        return;
    }
    ScreenReaderGate::instance().answerWhile(returned);
}

} // namespace diapason
