// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Win32 window's wait for a tone, on real controls of the system: what
// another thread sends during the tone is answered, what it posts stays
// queued, what is held is answered once the tone has ended and taken, in
// its order, only when the window says so.

#include "winansweringtone.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

namespace diapason {
namespace {

// The constants below are messages between two threads. The test thread owns the windows and
// blocks in a tone's play, while a second thread sends and posts to those windows, and the window
// procedure reports what it saw through its return values. Later tests drop the second thread:
// they fill a HeldMessages queue and empty it by hand, then check a table of which messages wait
// and which are answered.
constexpr UINT kPosted = WM_APP + 10;    // posted during the tone
constexpr UINT kWasPosted = WM_APP + 11; // sent: whether kPosted has come
constexpr UINT kHeld = WM_APP + 12;      // sent: held until the tone's end
constexpr UINT kTake = WM_APP + 13;      // HeldMessages' own
constexpr UINT kAnswerMs = 5000;         // a sanity deadline

// Shared by all tests of the fixture through the window procedure, so SetUp clears it; a value
// left true would make kWasPosted answer 1 too early.
std::atomic<bool> g_postedCame{false};

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kPosted:
        g_postedCame = true;
        return 0;
    case kWasPosted:
        return g_postedCame ? 1 : 0;
    case kHeld:
        // The call returns once the tone has ended, yet still inside the wait: the 1 answered next
        // shows that play has not yet gone back to its caller.
        answerUntilToneEnds();
        return waitingForTone() ? 1 : 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// A tone that lasts until the test lets it end, then a little longer, as a
// piece's end is; it notes that it returned.
class HeldTone final : public ToneOutput
{
public:
    // Both events are manual-reset and start unsignalled. Once set they stay set, so a thread that
    // begins waiting after SetEvent passes straight through.
    HANDLE playing = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> returned{false};
    std::atomic<DWORD> thread{0};

    ~HeldTone() override
    {
        CloseHandle(playing);
        CloseHandle(release);
    }
    void play(std::int32_t /*frequencyHz*/, std::int32_t /*durationMs*/) override
    {
        thread = GetCurrentThreadId();
        SetEvent(playing);
        // The wait is bounded, so a test whose other thread never sets release ends with failed
        // expectations instead of hanging.
        WaitForSingleObject(release, kAnswerMs);
        // Leaves time for the held message to arrive while the tone still runs. Without the pause,
        // an answer given too early could go unnoticed because returned would already be true.
        Sleep(30);
        returned = true;
    }
};

class WinAnsweringToneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_postedCame = false;
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DiapasonAnsweringTest";
        // The class is not unregistered in TearDown. When an earlier test in the same process has
        // registered it, this call fails and the existing class serves.
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"DiapasonAnsweringTest", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300,
                                   100, nullptr, nullptr, windowClass.hInstance, nullptr);
        m_box = CreateWindowExW(0, L"EDIT", L"440", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 20,
                                m_window, nullptr, windowClass.hInstance, nullptr);
        m_check = CreateWindowExW(0, L"BUTTON", L"bémol", WS_CHILD | BS_AUTOCHECKBOX, 0, 30, 100,
                                  20, m_window, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        ASSERT_NE(m_box, nullptr);
        ASSERT_NE(m_check, nullptr);
    }
    void TearDown() override
    {
        // Destroys the box and the check box too, as they are children of this window.
        DestroyWindow(m_window);
        MSG message;
        // Empties the thread's queue, so that messages left by one test are not found by the next,
        // which runs on the same thread.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Reads at most 63 characters and the terminating null; a longer text would come back cut.
    static std::wstring textOf(HWND control)
    {
        wchar_t text[64] = {};
        GetWindowTextW(control, text, 64);
        return text;
    }

    HWND m_window = nullptr;
    HWND m_box = nullptr;
    HWND m_check = nullptr;
};

TEST_F(WinAnsweringToneTest, ATonesThreadAnswersWhatIsSentAndLeavesWhatIsPosted)
{
    HeldTone inner;
    WinAnsweringTone tone(inner);
    // Another program's thread, asking while the tone sounds.
    wchar_t text[16] = {};
    bool textAnswered = false;
    // 2 is neither of the window procedure's answers, 0 and 1, so a result that was never filled
    // in fails the expectation.
    DWORD_PTR postedSeen = 2;
    DWORD_PTR heldWhileWaiting = 2;
    bool returnedBeforeHeldAnswer = false;
    std::thread asker([&] {
        WaitForSingleObject(inner.playing, kAnswerMs);
        DWORD_PTR copied = 0;
        textAnswered = SendMessageTimeoutW(m_box, WM_GETTEXT, 16, reinterpret_cast<LPARAM>(text),
                                           SMTO_NORMAL, kAnswerMs, &copied) != 0;
        // Posted first, then asked about by a sent message: an answer of 0 shows that the window's
        // thread served the later send while the earlier post stayed queued.
        PostMessageW(m_window, kPosted, 0, 0);
        SendMessageTimeoutW(m_window, kWasPosted, 0, 0, SMTO_NORMAL, kAnswerMs, &postedSeen);
        // Let the tone end; the held message's answer comes after it.
        SetEvent(inner.release);
        SendMessageTimeoutW(m_window, kHeld, 0, 0, SMTO_NORMAL, kAnswerMs, &heldWhileWaiting);
        returnedBeforeHeldAnswer = inner.returned;
    });
    // Blocks the thread that owns the windows, so the asker's sends can be answered only from
    // within this call.
    tone.play(440, 200);
    // The asker writes plain local variables, which may be read only after the join.
    asker.join();

    EXPECT_NE(inner.thread, GetCurrentThreadId()) << "the tone played on the window's thread";
    EXPECT_TRUE(textAnswered);
    EXPECT_EQ(std::wstring(text), L"440");
    EXPECT_EQ(postedSeen, 0u) << "a posted message was taken during the tone";
    EXPECT_EQ(heldWhileWaiting, 1u);
    EXPECT_TRUE(returnedBeforeHeldAnswer) << "the held message was answered before the tone ended";
    EXPECT_FALSE(waitingForTone());
    MSG message;
    EXPECT_TRUE(PeekMessageW(&message, m_window, kPosted, kPosted, PM_REMOVE));
}

TEST_F(WinAnsweringToneTest, HeldMessagesAreTakenInTheirOrderTheirTextsCopied)
{
    HeldMessages held(m_window, kTake);
    {
        // The sender's text is gone once it has its answer.
        std::wstring text = L"300";
        held.hold(m_box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // Overwrites the sender's text with one of the same length; if only the pointer had been
        // kept, the box could not reliably show 300.
        text = L"xxx";
    }
    // Puts the caret after the third character, so the digit that follows makes 3000 from 300.
    // Taken before the text was written, the caret would go back to the start and the result would
    // be 0300.
    held.hold(m_box, EM_SETSEL, 3, 3);
    const std::wstring digit = L"0";
    held.hold(m_box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(digit.c_str()));
    held.hold(m_check, BM_CLICK, 0, 0);
    // Nothing done until taken, and one take posted for each.
    EXPECT_EQ(textOf(m_box), L"440");
    EXPECT_EQ(SendMessageW(m_check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    int takes = 0;
    MSG message;
    while (PeekMessageW(&message, m_window, kTake, kTake, PM_REMOVE)) {
        ++takes;
        // The loop removes the posted message without dispatching it, so the test itself does the
        // take that the message calls for.
        held.takeOne();
        if (takes == 1) {
            EXPECT_EQ(textOf(m_box), L"300");
        }
    }
    EXPECT_EQ(takes, 4);
    EXPECT_EQ(textOf(m_box), L"3000");
    EXPECT_EQ(SendMessageW(m_check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(WinAnsweringToneTest, AMessageHeldForAWindowGoneIsLeftAndTheNextTaken)
{
    HeldMessages held(m_window, kTake);
    HWND const gone = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 10, 10, m_window, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    const std::wstring text = L"262";
    held.hold(gone, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    held.hold(m_box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    DestroyWindow(gone);
    // The first take meets the destroyed window: it uses up that entry and does not go on to the
    // next, so the box still reads 440.
    held.takeOne();
    EXPECT_EQ(textOf(m_box), L"440");
    held.takeOne();
    EXPECT_EQ(textOf(m_box), L"262");
    // More takes than held messages change nothing.
    held.takeOne();
    EXPECT_EQ(textOf(m_box), L"262");
}

// One message with the decision expected from each function: window for windowDuringTone, control
// for controlDuringTone.
struct Classified
{
    const char* tag;
    UINT message;
    WPARAM wParam;
    DuringTone window;
    DuringTone control;
};

TEST(DuringTone, WhatActsWaitsAndWhatAsksIsAnswered)
{
    using enum DuringTone;
    // WM_ACTIVATE appears three times because the window's decision depends on wParam: WA_ACTIVE
    // and WA_CLICKACTIVE are held, WA_INACTIVE is answered. The control's decision takes the
    // message alone, so its column is the same in all three.
    const Classified table[] = {
        {"a notification or a press", WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), Hold, Answer},
        {"a tick", WM_TIMER, 1, Hold, Answer},
        {"a close", WM_CLOSE, 0, Hold, Answer},
        {"a timbre's item or a move", WM_SYSCOMMAND, SC_MOVE, Hold, Hold},
        {"a context menu", WM_CONTEXTMENU, 0, Hold, Hold},
        {"the focus given back", WM_ACTIVATE, WA_ACTIVE, Hold, Answer},
        {"the focus given back by a click", WM_ACTIVATE, WA_CLICKACTIVE, Hold, Answer},
        {"the focus noted as the window goes", WM_ACTIVATE, WA_INACTIVE, Answer, Answer},
        {"a press", BM_CLICK, 0, Answer, Hold},
        {"a check", BM_SETCHECK, BST_CHECKED, Answer, Hold},
        {"a text written", WM_SETTEXT, 0, Answer, Hold},
        {"a text put in", EM_REPLACESEL, 0, Answer, Hold},
        {"the selection moved", EM_SETSEL, 0, Answer, Hold},
        {"a paste", WM_PASTE, 0, Answer, Hold},
        {"a key", WM_KEYDOWN, VK_BACK, Hold, Hold},
        {"a character", WM_CHAR, L'4', Hold, Hold},
        {"a click", WM_LBUTTONDOWN, MK_LBUTTON, Hold, Hold},
        {"a click on the title bar", WM_NCLBUTTONDOWN, HTCAPTION, Hold, Hold},
        {"the accessible object", WM_GETOBJECT, 0, Answer, Answer},
        {"a text", WM_GETTEXT, 0, Answer, Answer},
        {"a length", WM_GETTEXTLENGTH, 0, Answer, Answer},
        {"a check asked", BM_GETCHECK, 0, Answer, Answer},
        {"a state asked", BM_GETSTATE, 0, Answer, Answer},
        {"the selection asked", EM_GETSEL, 0, Answer, Answer},
        {"a colour", WM_CTLCOLOREDIT, 0, Answer, Answer},
        {"a face drawn", WM_DRAWITEM, 0, Answer, Answer},
        {"the focus", WM_SETFOCUS, 0, Answer, Answer},
    };
    for (const Classified& row : table) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(windowDuringTone(row.message, row.wParam), row.window);
        EXPECT_EQ(controlDuringTone(row.message), row.control);
    }
}

} // namespace
} // namespace diapason
