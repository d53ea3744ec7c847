// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's tone output while a screen reader is answered: the wrapped
// output's calls, one thread for all of them, and the window's events held
// for the tone's end; which of a screen reader's calls count as questions.

#include "answeringtone.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace diapason::testing {
namespace {

struct CallRow
{
    const char* interface;
    const char* member;
    bool question;
};

TEST(ScreenReaderCalls, QuestionsAreToldFromActions)
{
    const CallRow rows[] = {
        {"org.a11y.atspi.Accessible", "GetRole", true},
        {"org.a11y.atspi.Accessible", "GetState", true},
        {"org.a11y.atspi.Accessible", "GetChildAtIndex", true},
        {"org.a11y.atspi.Accessible", "GetChildren", true},
        {"org.a11y.atspi.Accessible", "GetIndexInParent", true},
        {"org.a11y.atspi.Accessible", "GetAttributes", true},
        {"org.a11y.atspi.Text", "GetText", true},
        {"org.a11y.atspi.Text", "GetCharacterCount", true},
        {"org.a11y.atspi.Text", "GetTextAtOffset", true},
        {"org.a11y.atspi.Component", "GetExtents", true},
        {"org.a11y.atspi.Component", "Contains", true},
        {"org.a11y.atspi.Selection", "IsChildSelected", true},
        {"org.freedesktop.DBus.Properties", "Get", true},
        {"org.freedesktop.DBus.Properties", "GetAll", true},
        {"org.freedesktop.DBus.Introspectable", "Introspect", true},
        {"org.a11y.atspi.Action", "DoAction", false},
        {"org.a11y.atspi.EditableText", "SetTextContents", false},
        {"org.a11y.atspi.EditableText", "InsertText", false},
        {"org.a11y.atspi.Component", "GrabFocus", false},
        {"org.a11y.atspi.Component", "ScrollTo", false},
        {"org.a11y.atspi.Text", "SetCaretOffset", false},
        {"org.a11y.atspi.Text", "SetSelection", false},
        {"org.a11y.atspi.Value", "SetCurrentValue", false},
        {"org.freedesktop.DBus.Properties", "Set", false},
        // Unknown: it waits, as an action does.
        {"org.a11y.atspi.Socket", "Embedded", false},
    };
    for (const CallRow& row : rows) {
        SCOPED_TRACE(std::string(row.interface) + "." + row.member);
        EXPECT_EQ(isScreenReaderQuestion(QString::fromLatin1(row.interface),
                                         QString::fromLatin1(row.member)),
                  row.question);
    }
}

// Notes every event the window's thread delivers to it.
class Receiver final : public QObject
{
public:
    std::vector<int> seen;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() >= QEvent::User) {
            seen.push_back(event->type() - QEvent::User);
            return true;
        }
        return QObject::event(event);
    }
};

// The wrapped output: what it was asked, on which thread, and something
// posted to the window while it sounds.
class Output final : public ToneOutput
{
public:
    std::vector<std::string> calls;
    std::set<std::thread::id> threads;
    Receiver* receiver = nullptr;
    bool fail = false;

    void play(std::int32_t frequencyHz, std::int32_t durationMs) override
    {
        note("tone " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    }
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) override
    {
        note("piece " + std::to_string(frequencyHz) + " " + std::to_string(durationMs));
    }
    void endLoop() override { note("end"); }
    void setTimbre(Timbre timbre) override
    {
        note(timbre == Timbre::Rich ? "timbre rich" : "timbre pure");
    }

private:
    void note(std::string call)
    {
        threads.insert(std::this_thread::get_id());
        calls.push_back(std::move(call));
        if (receiver != nullptr) {
            // An input event, and a queued call to the window's object.
            QCoreApplication::postEvent(receiver, new QEvent(QEvent::Type(QEvent::User + 1)));
            QMetaObject::invokeMethod(
                receiver, [r = receiver] { r->seen.push_back(2); }, Qt::QueuedConnection);
            // Time for the window's thread to deliver them, were it to.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (fail) {
            throw std::runtime_error("the output failed");
        }
    }
};

TEST(AnsweringTone, EveryCallIsTheOutputsOnOneThreadOfItsOwnInOrder)
{
    Output output;
    {
        AnsweringTone tone(output);
        tone.play(440, 200);
        tone.playLoopPiece(262, 1000);
        tone.endLoop();
        tone.setTimbre(Timbre::Rich);
        tone.play(15, 20);
    }
    EXPECT_EQ(output.calls, (std::vector<std::string>{"tone 440 200", "piece 262 1000", "end",
                                                      "timbre rich", "tone 15 20"}));
    ASSERT_EQ(output.threads.size(), 1U);
    EXPECT_NE(*output.threads.begin(), std::this_thread::get_id());
}

TEST(AnsweringTone, NothingOfTheWindowRunsDuringATone)
{
    Output output;
    Receiver receiver;
    output.receiver = &receiver;
    AnsweringTone tone(output);

    tone.playLoopPiece(440, 1000);
    EXPECT_TRUE(receiver.seen.empty()) << "delivered during the tone";

    // Held, in their order, for the window's next round of events.
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.seen, (std::vector<int>{1, 2}));
}

TEST(AnsweringTone, AFailureOfTheOutputReachesTheCaller)
{
    Output output;
    output.fail = true;
    AnsweringTone tone(output);
    EXPECT_THROW(tone.play(440, 200), std::runtime_error);
    // And the next call is made as any other.
    output.fail = false;
    tone.endLoop();
    EXPECT_EQ(output.calls, (std::vector<std::string>{"tone 440 200", "end"}));
}

} // namespace
} // namespace diapason::testing
