// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Win32 window's input while a tone sounds, on real controls of the
// system: what each message would do, which of them the message loop keeps
// until the tone's end and in what order they then reach the controls; and
// the calls that other threads post to the window's thread.

#include "wininput.h"

#include "fakes.h"
#include "formlogic.h"
#include "windowcalls.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace diapason {
namespace {

using testing::CLocaleNumbers;
using testing::InMemoryPanel;
using testing::RecordingMessages;
using testing::RecordingTimer;
using testing::utf8;

// One message as it arrives and the input it should count as; an empty input means that inputOf
// gives no kind at all. The Ctrl key is a plain column passed as an argument, so the table needs
// no change to the thread's keyboard.
struct InputRow
{
    const char* tag;
    UINT message;
    WPARAM wParam;
    InputTarget target;
    bool controlDown;
    std::optional<Input> input;
};

TEST(WinInput, EachMessageIsTheInputItWouldBe)
{
    using enum InputTarget;
    constexpr std::optional<Input> none = std::nullopt;
    // The same key changes kind with its target and with Ctrl. VK_SPACE pressed on a Button is
    // Activation, and 'C' in a Box is Move with Ctrl, since copying alters nothing, but Edit
    // without it. Releases in a box are Move even for keys whose press is Edit, because the text
    // changes on the press or its character.
    const InputRow table[] = {
        {"a digit typed in a box", WM_CHAR, L'4', Box, false, Input::Edit},
        {"its key", WM_KEYDOWN, '4', Box, false, Input::Edit},
        {"its key's release", WM_KEYUP, '4', Box, false, Input::Move},
        {"Delete's release", WM_KEYUP, VK_DELETE, Box, false, Input::Move},
        {"an Alt key's release in a box", WM_SYSKEYUP, 'P', Box, false, Input::Move},
        {"Backspace", WM_CHAR, L'\b', Box, false, Input::Edit},
        {"Delete", WM_KEYDOWN, VK_DELETE, Box, false, Input::Edit},
        {"Shift+Insert pastes", WM_KEYDOWN, VK_INSERT, Box, false, Input::Edit},
        {"Ctrl+V pastes", WM_CHAR, 0x16, Box, true, Input::Edit},
        {"a dead key", WM_DEADCHAR, L'^', Box, false, Input::Edit},
        {"Tab", WM_KEYDOWN, VK_TAB, Box, false, Input::Move},
        {"Tab on a button", WM_KEYDOWN, VK_TAB, Button, false, Input::Move},
        {"Ctrl+Tab", WM_KEYDOWN, VK_TAB, Box, true, Input::Edit},
        {"Left in a box", WM_KEYDOWN, VK_LEFT, Box, false, Input::Move},
        {"Home in a box", WM_KEYDOWN, VK_HOME, Box, false, Input::Move},
        {"End in a box", WM_KEYDOWN, VK_END, Box, false, Input::Move},
        {"Ctrl+C's key", WM_KEYDOWN, 'C', Box, true, Input::Move},
        {"Ctrl+C's character", WM_CHAR, 0x03, Box, true, Input::Move},
        {"Ctrl+A's character", WM_CHAR, 0x01, Box, true, Input::Move},
        {"C without Ctrl", WM_KEYDOWN, 'C', Box, false, Input::Edit},
        {"Ctrl+Insert copies", WM_KEYDOWN, VK_INSERT, Box, true, Input::Move},
        {"an arrow among the strings", WM_KEYDOWN, VK_RIGHT, Button, false, Input::Activation},
        {"Space on a button", WM_KEYDOWN, VK_SPACE, Button, false, Input::Activation},
        {"its release, the click", WM_KEYUP, VK_SPACE, Button, false, Input::Activation},
        {"a mnemonic", WM_SYSCHAR, L'p', Button, false, Input::Activation},
        {"the Menu key on the loudspeaker", WM_KEYDOWN, VK_APPS, Button, false, Input::Activation},
        {"Shift alone", WM_KEYDOWN, VK_SHIFT, Box, false, none},
        {"Ctrl alone", WM_KEYDOWN, VK_CONTROL, Button, false, none},
        {"Alt alone", WM_SYSKEYDOWN, VK_MENU, Box, false, none},
        {"Caps Lock", WM_KEYDOWN, VK_CAPITAL, Box, false, none},
        {"Alt+F4, a close", WM_SYSKEYDOWN, VK_F4, Box, false, none},
        {"Alt+Space, the system menu", WM_SYSKEYDOWN, VK_SPACE, Button, false, none},
        {"a click in a box", WM_LBUTTONDOWN, MK_LBUTTON, Box, false, Input::Move},
        {"a double click in a box", WM_LBUTTONDBLCLK, MK_LBUTTON, Box, false, Input::Move},
        {"a box's own menu", WM_RBUTTONUP, 0, Box, false, Input::Edit},
        {"a click on a button", WM_LBUTTONDOWN, MK_LBUTTON, Button, false, Input::Activation},
        {"its release", WM_LBUTTONUP, 0, Button, false, Input::Activation},
        {"the timbre's menu by the mouse", WM_RBUTTONUP, 0, Button, false, Input::Activation},
        {"a click on the background", WM_LBUTTONDOWN, MK_LBUTTON, Window, false, none},
        {"the pointer's move", WM_MOUSEMOVE, 0, Button, false, none},
        {"a press posted", BM_CLICK, 0, Button, false, Input::Activation},
        {"a check posted", BM_SETCHECK, BST_CHECKED, Button, false, Input::Activation},
        {"a paste posted", WM_PASTE, 0, Box, false, Input::Edit},
        {"a command posted to the window", WM_COMMAND, 100, Window, false, Input::Activation},
        {"a tick", WM_TIMER, 1, Window, false, none},
        {"painting", WM_PAINT, 0, Box, false, none},
        {"a question", WM_GETTEXT, 0, Box, false, none},
    };
    for (const InputRow& row : table) {
        SCOPED_TRACE(row.tag);
        EXPECT_EQ(inputOf(row.message, row.wParam, row.target, row.controlDown), row.input);
    }
}

// A tone output whose tones end when the test says, as the window's message
// loop would report them.
class ReportedTone final : public ReportingToneOutput
{
public:
    // Counts the tones started, so a test can tell a second tone from the first one it ended.
    int played = 0;
    void play(std::int32_t /*frequencyHz*/, std::int32_t /*durationMs*/) override { ++played; }
    void reportTo(std::function<void()> ended) override { m_ended = std::move(ended); }
    // Runs the stored callback directly, so whatever the tone's end sets off has happened by the
    // time this returns, and the tests look at the controls right after it. It needs reportTo to
    // have been called first: an empty std::function throws when it is called.
    void end() { m_ended(); }

private:
    std::function<void()> m_ended;
};

// A window procedure is a plain function with no access to the fixture, hence globals. SetUp puts
// the count back to 0 for each test.
int g_clicks = 0;
// The box's change as the window hands it on, when a test binds it.
std::function<void()> g_boxChanged;

// Stands in for the main window: controls tell their parent of events by WM_COMMAND, with the
// notification code in the high word of wParam. The box's changes go on only while a test has set
// g_boxChanged; otherwise they fall through to the default procedure.
LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        ++g_clicks;
        return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && g_boxChanged) {
        g_boxChanged();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Real EDIT and BUTTON controls under a window that is not shown, with a FormLogic that knows
// whether a tone sounds and a WinHeldInput between the messages and the controls. No message loop
// runs: the helpers build each message and pass it to dispatch() themselves, so a test sets the
// exact order in which input comes.
class HeldInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clicks = 0;
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = countingProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DiapasonHeldInputTest";
        // The class outlives the window, since TearDown destroys only the latter. In a later test
        // of the same process this call fails because the name is taken, and CreateWindowExW uses
        // the class registered first, with the same procedure.
        RegisterClassW(&windowClass);
        m_window =
            CreateWindowExW(WS_EX_CONTROLPARENT, L"DiapasonHeldInputTest", L"", WS_OVERLAPPEDWINDOW,
                            0, 0, 300, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_box = CreateWindowExW(0, L"EDIT", L"44", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 100,
                                20, m_window, nullptr, windowClass.hInstance, nullptr);
        m_button = CreateWindowExW(0, L"BUTTON", L"Écouter",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 30, 100,
                                   20, m_window, nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(m_box, nullptr);
        ASSERT_NE(m_button, nullptr);
        // A new edit control has its caret at 0. Placed after the "44", it makes typed digits
        // append, so '5' gives "445" and not "544".
        SendMessageW(m_box, EM_SETSEL, 2, 2);
        m_logic.load();
        // The function tells which kind of target a window handle is. Handles other than the two
        // controls, the main window included, get no target.
        m_held = std::make_unique<WinHeldInput>(m_logic, m_window,
                                                [this](HWND to) -> std::optional<InputTarget> {
                                                    if (to == m_box) {
                                                        return InputTarget::Box;
                                                    }
                                                    if (to == m_button) {
                                                        return InputTarget::Button;
                                                    }
                                                    return std::nullopt;
                                                });
    }
    void TearDown() override
    {
        // The callback a test binds captures that test's fixture, so it goes before the windows do
        // and cannot be called into a later test.
        g_boxChanged = nullptr;
        DestroyWindow(m_window);
        MSG message;
        // Empties the thread's whole queue, as the null window asks for messages of every window,
        // so that nothing left over reaches the next test.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // A tone from the loudspeaker, sounding until end().
    void sound()
    {
        // Goes through the form's own click handling, so that the logic itself starts holding. It
        // expects the count of tones to be exactly 1 afterwards, so a test can call it only once,
        // before any other tone.
        m_logic.raise("cmdBeep", FormEvent::Click);
        ASSERT_EQ(m_tone.played, 1);
        ASSERT_TRUE(m_logic.holding());
    }

    // A key pressed and released in the message loop, as the keyboard gives it.
    void key(HWND to, UINT message, WPARAM key)
    {
        const UINT scan = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC);
        // Packs the key's details as the system does: repeat count 1 in the low word, scan code
        // from bit 16, and for a release bits 30 and 31, meaning that the key was down and is
        // going up. Space, with scan code 0x39, gives 0x00390001 pressed and 0xC0390001 released.
        const LPARAM lParam =
            static_cast<LPARAM>(1 | (scan << 16) | (message == WM_KEYUP ? 0xC0000000u : 0u));
        dispatch({to, message, key, lParam, 0, {}});
        // What the translation posted, as the loop would take it next.
        MSG posted;
        // A translated character is posted to the queue, not sent, so it has to be fetched here.
        // Taking it before key() returns puts it ahead of the key's release, as in a real loop.
        // The range covers WM_CHAR and WM_DEADCHAR only.
        while (PeekMessageW(&posted, to, WM_CHAR, WM_DEADCHAR, PM_REMOVE)) {
            dispatch(posted);
        }
    }
    void type(HWND to, WPARAM keyCode)
    {
        key(to, WM_KEYDOWN, keyCode);
        key(to, WM_KEYUP, keyCode);
    }
    void dispatch(const MSG& message) { m_held->dispatch(message); }

    std::wstring boxText() const
    {
        wchar_t text[64] = {};
        GetWindowTextW(m_box, text, 64);
        return text;
    }
    // The start of the selection, which is the caret's place as long as nothing is selected, as in
    // these tests.
    DWORD caret() const
    {
        DWORD start = 0;
        SendMessageW(m_box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
        return start;
    }
    bool pushed() const { return (SendMessageW(m_button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }

    HWND m_window = nullptr;
    HWND m_box = nullptr;
    HWND m_button = nullptr;
    InMemoryPanel m_panel;
    ReportedTone m_tone;
    CLocaleNumbers m_numbers;
    RecordingMessages m_messages;
    RecordingTimer m_timer;
    // Members are built in the order of their declaration, so the logic has to stay below the five
    // objects it is given, and m_held below the logic.
    FormLogic m_logic{m_panel, m_tone, m_numbers, m_messages, m_timer};
    std::unique_ptr<WinHeldInput> m_held;
};

// Starting from "44" with the caret at 2: '5' gives "445", Left brings the caret back to 2, and
// '0' gives "4405" with the caret at 3. Had Left gone ahead of the waiting '5', the text would
// have been "4504".
TEST_F(HeldInputTest, KeysTypedDuringATonePlayAfterItInTheirOrder)
{
    sound();
    type(m_box, '5');
    type(m_box, VK_LEFT);
    type(m_box, '0');
    EXPECT_EQ(boxText(), L"44") << "a key reached the box during the tone";
    EXPECT_EQ(caret(), 2u) << "the caret moved behind a waiting key";

    m_tone.end();
    // Each key's character before the caret's move that came after it.
    EXPECT_EQ(boxText(), L"4405");
    EXPECT_EQ(caret(), 3u);
}

// Home passes at once because nothing waits yet. End comes after the waiting '7' and so waits too:
// had it overtaken, the '7' would have landed at the end, giving "447" instead of "744".
TEST_F(HeldInputTest, ACaretsMoveGoesOnDuringAToneUnlessInputWaits)
{
    sound();
    type(m_box, VK_HOME);
    EXPECT_EQ(caret(), 0u);
    type(m_box, '7');
    type(m_box, VK_END);
    EXPECT_EQ(caret(), 0u) << "the move went ahead of the key before it";
    m_tone.end();
    EXPECT_EQ(boxText(), L"744");
    EXPECT_EQ(caret(), 3u);
}

// A button clicks on the release of Space, not on its press. A release held back after its press
// went through would leave the button looking pushed until the tone's end. The second press comes
// during the tone, so it waits, and its release waits behind it.
TEST_F(HeldInputTest, AKeysReleaseFollowsItsPressThatWentThrough)
{
    key(m_button, WM_KEYDOWN, VK_SPACE);
    EXPECT_TRUE(pushed());
    sound();
    key(m_button, WM_KEYUP, VK_SPACE);
    EXPECT_FALSE(pushed()) << "the release waited though its press went through";
    EXPECT_EQ(g_clicks, 1);

    // Pressed during the tone, the button is pressed after it, whole.
    type(m_button, VK_SPACE);
    EXPECT_EQ(g_clicks, 1);
    EXPECT_FALSE(pushed());
    m_tone.end();
    EXPECT_EQ(g_clicks, 2);
}

class RecordingAnnouncer final : public Announcer
{
public:
    std::vector<std::string> told;
    void announce(const Text& text) override { told.push_back(utf8(text)); }
};

TEST_F(HeldInputTest, AKeyTypedDuringAToneTellsItsResultOnceTaken)
{
    // The box is the frequency box: its text goes to the panel and converts.
    m_panel.load(U"", U"44", 0);
    // Closes the circle from the control to the logic: a taken key changes the edit control, its
    // EN_CHANGE reaches g_boxChanged, the text goes into the panel, and the panel's change raises
    // the event that converts it and sounds the result.
    m_panel.onFreqChange = [this] { m_logic.raise("txtFreq", FormEvent::Change); };
    g_boxChanged = [this] {
        const std::wstring text = boxText();
        // Copies the text unit by unit without decoding it, which is enough for the digits typed
        // here.
        m_panel.typeFreq(Text(text.begin(), text.end()));
    };
    sound();
    RecordingAnnouncer announcer;
    // Attached only after the first tone has started, so that what is told comes from the typed
    // key alone.
    m_logic.announceTo(announcer);
    type(m_box, '0');
    EXPECT_TRUE(announcer.told.empty());

    // The key converts as it is taken; its release, still waiting behind
    // the tone that the result sounds, changes nothing and overtakes nothing.
    m_tone.end();
    EXPECT_EQ(boxText(), L"440");
    // One tone from sound() and one from the conversion to 440. The second is not ended here, so
    // the key's release is still held when the test finishes.
    EXPECT_EQ(m_tone.played, 2);
    EXPECT_EQ(announcer.told, (std::vector<std::string>{"la 4, 440 Hz"}));
}

// The thread's keyboard as it is when the loop takes the next message.
void holdShift(bool down)
{
    // Reads the present state first so that only Shift changes. The high bit, 0x80, marks a key as
    // down, and SetKeyboardState acts on the calling thread's own table, which is the one key
    // translation reads.
    std::array<BYTE, 256> keys = {};
    GetKeyboardState(keys.data());
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys.data());
}

TEST_F(HeldInputTest, AKeptKeyIsTranslatedWithTheKeysHeldWhenItCame)
{
    sound();
    holdShift(true);
    key(m_box, WM_KEYDOWN, 'E');
    // Shift is up again well before the tone ends. A translation using the keys held at that later
    // moment would give "44e".
    holdShift(false);
    key(m_box, WM_KEYUP, 'E');
    m_tone.end();
    EXPECT_EQ(boxText(), L"44E");
}

TEST_F(HeldInputTest, AKeyKeptBehindAClickGoesWhereTheClickPutTheFocus)
{
    ShowWindow(m_window, SW_SHOW);
    SetFocus(m_button);
    ASSERT_EQ(GetFocus(), m_button);
    sound();
    // Clicked at the box's right end, then typed: the keys come while the
    // focus is still on the button.
    const LPARAM end = MAKELPARAM(95, 10);
    dispatch({m_box, WM_LBUTTONDOWN, MK_LBUTTON, end, 0, {}});
    dispatch({m_box, WM_LBUTTONUP, 0, end, 0, {}});
    // Addressed to the button, which still has the focus because the click waits. Once the click
    // is replayed the focus is in the box, and the key has to follow it there.
    type(m_button, '5');
    m_tone.end();
    EXPECT_EQ(GetFocus(), m_box);
    EXPECT_EQ(boxText(), L"445");
    EXPECT_EQ(g_clicks, 0) << "the key pressed the button";
}

// The counterpart of the tests above: without a tone, dispatch() hands each message straight on,
// and the results show with no call to end().
TEST_F(HeldInputTest, NothingWaitsWhenNoToneSounds)
{
    type(m_box, '5');
    EXPECT_EQ(boxText(), L"445");
    type(m_button, VK_SPACE);
    EXPECT_EQ(g_clicks, 1);
}

// Messages from WM_APP up are left to applications, so this number cannot clash with one of the
// system's.
constexpr UINT kRunCall = WM_APP + 20;

WindowCalls* g_calls = nullptr;

// Runs a single call for each message received, so the calls depend on one message being posted
// for each of them.
LRESULT CALLBACK callingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunCall && g_calls != nullptr) {
        g_calls->runOne();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WindowCalls, CallsFromOtherThreadsRunOnTheWindowsThreadInTheirOrder)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = callingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"DiapasonCallsTest";
    RegisterClassW(&windowClass);
    HWND const window = CreateWindowExW(0, L"DiapasonCallsTest", L"", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    WindowCalls calls;
    g_calls = &calls;
    const DWORD windowThread = GetCurrentThreadId();
    std::vector<int> ran;
    bool allOnTheWindowsThread = true;
    // Makes a numbered call that notes its turn and its thread. The number is captured by value
    // because the parameter is gone when the call runs; the rest refers to the test's locals.
    const auto call = [&](int number) {
        return [&, number] {
            ran.push_back(number);
            allOnTheWindowsThread = allOnTheWindowsThread && GetCurrentThreadId() == windowThread;
        };
    };
    // Posted before the window is there: kept for it.
    std::thread([&] { calls.post(call(1)); }).join();
    // Call 1 was posted without a window to wake. Attaching has to get it going ahead of calls 2
    // and 3, as the order expected below shows.
    calls.attach(window, kRunCall);
    // Both calls come from one thread, so their order is certain, and the join makes sure that
    // they are posted before the check that nothing has run.
    std::thread([&] {
        calls.post(call(2));
        calls.post(call(3));
    }).join();
    EXPECT_TRUE(ran.empty()) << "a call ran outside the window's message loop";

    MSG message;
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(allOnTheWindowsThread);

    // Once the window is going, nothing more runs.
    calls.post(call(4));
    // Call 4 was posted while still attached but not yet run, and call 5 comes after the
    // detaching. Emptying the queue afterwards shows that neither runs.
    calls.detach();
    calls.post(call(5));
    while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&message);
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    // Cleared before the window is destroyed, since that sends it further messages, and before the
    // local WindowCalls goes out of scope; the procedure checks for null.
    g_calls = nullptr;
    DestroyWindow(window);
}

} // namespace
} // namespace diapason
