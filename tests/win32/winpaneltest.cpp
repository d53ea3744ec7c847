// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Windows binding's panel on real controls of the system (EDIT, BUTTON,
// STATIC in a hidden window), held to core's notification rules, and the
// locale's numbers and the UTF-16 texts it rests on.

#include "winpanel.h"

#include "boxlimit.h"
#include "formlogic.h"
#include "winlooptimer.h"
#include "winnumbers.h"
#include "wintext.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace diapason {
namespace {

// A hidden parent that counts the notifications its controls send it, and
// whether the panel said it was writing that control at the time.
struct Notifications
{
    WinPanel* panel = nullptr;
    int changes = 0;
    int changesWhileWriting = 0;
    int clicks = 0;
};

Notifications* current = nullptr;

LRESULT CALLBACK parentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && current != nullptr) {
        const auto from = reinterpret_cast<HWND>(lParam);
        if (HIWORD(wParam) == EN_CHANGE) {
            ++(current->panel != nullptr && current->panel->writing(from)
                   ? current->changesWhileWriting
                   : current->changes);
        } else if (HIWORD(wParam) == BN_CLICKED) {
            ++current->clicks;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class WinPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = parentProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"DiapasonPanelTest";
        RegisterClassW(&windowClass);
        m_parent = CreateWindowExW(0, L"DiapasonPanelTest", L"", 0, 0, 0, 300, 100, HWND_MESSAGE,
                                   nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(m_parent, nullptr);
        const auto child = [this](const wchar_t* className, const wchar_t* text, DWORD style,
                                  int id) {
            return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 60, 20,
                                   m_parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
        };
        m_controls = {child(L"EDIT", L"A4", ES_AUTOHSCROLL, 1),
                      child(L"EDIT", L"440", ES_AUTOHSCROLL, 2),
                      child(L"BUTTON", L"bémol", BS_AUTOCHECKBOX, 3),
                      child(L"BUTTON", L"", BS_AUTOCHECKBOX | BS_PUSHLIKE, 4),
                      child(L"STATIC", L"Fréquence", SS_CENTER, 5),
                      child(L"STATIC", L"Note A0 à G9", SS_CENTER, 6)};
        m_panel = std::make_unique<WinPanel>(m_controls);
        m_seen.panel = m_panel.get();
        current = &m_seen;
        m_panel->setEvents({[this] {
                                ++m_noteChanges;
                                m_noteSeenInside = m_panel->noteText();
                            },
                            [this] { ++m_freqChanges; },
                            [this] {
                                ++m_flatClicks;
                                m_flatSeenInside = m_panel->flatState();
                            }});
    }

    void TearDown() override
    {
        current = nullptr;
        DestroyWindow(m_parent);
    }

    HWND m_parent = nullptr;
    PanelControls m_controls = {};
    std::unique_ptr<WinPanel> m_panel;
    Notifications m_seen;
    int m_noteChanges = 0;
    int m_freqChanges = 0;
    int m_flatClicks = 0;
    Text m_noteSeenInside;
    std::int16_t m_flatSeenInside = -1;
};

TEST_F(WinPanelTest, AWriteOfATextRaisesItsChangeOnceInsideTheWrite)
{
    m_panel->setNoteText(U"B5");
    EXPECT_EQ(m_noteChanges, 1);
    EXPECT_EQ(m_noteSeenInside, U"B5");
    EXPECT_EQ(m_freqChanges, 0);
    // Whatever the control reported of it came while the panel was writing,
    // which the window does not take for the user's edit.
    EXPECT_EQ(m_seen.changes, 0);

    m_panel->setFreqText(U"880");
    EXPECT_EQ(m_freqChanges, 1);
    EXPECT_EQ(m_panel->freqText(), U"880");
}

// The window's logic on this panel: a conversion that writes the text a box
// holds already leaves the box alone.
struct SilentTone final : ReportingToneOutput
{
    void play(std::int32_t /*frequencyHz*/, std::int32_t /*durationMs*/) override {}
    void reportTo(std::function<void()> /*ended*/) override {}
};
struct NoMessages final : MessageDialog
{
    void showMessage(const Text& /*text*/) override {}
};
struct NoTimer final : LoopTimer
{
    void start() override {}
    void stop() override {}
};

TEST_F(WinPanelTest, TheSameTextIsNotWrittenAndLeavesTheCaretAlone)
{
    SilentTone tone;
    const WinNumbers numbers(L".");
    NoMessages messages;
    NoTimer timer;
    FormLogic form(*m_panel, tone, numbers, messages, timer);
    form.load();
    // The user's caret after the letter, as while typing "A5".
    SendMessageW(m_controls.note, EM_SETSEL, 1, 1);

    form.raise("cmdNoteToFreq", FormEvent::Click); // writes A4 and 440

    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(m_controls.note, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 1u);
    EXPECT_EQ(m_noteChanges, 0);
    EXPECT_EQ(m_freqChanges, 0);
    EXPECT_EQ(m_seen.changes + m_seen.changesWhileWriting, 0);
}

// After every text the program writes, the caret stands after its last
// character, where the Qt window keeps it, so that the user's next key
// follows the text: the cut of a third character, a conversion's answer.
TEST_F(WinPanelTest, AWrittenTextLeavesTheCaretAfterItsLastCharacter)
{
    struct CaretCase
    {
        const char* tag;
        bool note;
        const char32_t* text;
        DWORD caret;
    };
    const CaretCase cases[] = {
        {"the note cut to two characters", true, U"C4", 2},
        {"a conversion's note", true, U"Bb", 2},
        {"a conversion's frequency", false, U"15804", 5},
        {"an emptied box", false, U"", 0},
        {"a character beyond the first plane, two units", true, U"\U0001D11E4", 3},
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.tag);
        HWND const box = c.note ? m_controls.note : m_controls.freq;
        // The user's caret at the start, as Windows leaves it otherwise.
        SendMessageW(box, EM_SETSEL, 0, 0);
        if (c.note) {
            m_panel->setNoteText(c.text);
        } else {
            m_panel->setFreqText(c.text);
        }
        DWORD start = 99;
        DWORD end = 99;
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, c.caret);
        EXPECT_EQ(end, c.caret);
    }
}

TEST_F(WinPanelTest, AReportedChangeCountsOnlyWhenTheTextIsAnother)
{
    // What the box reports after Ctrl+A, which selects and changes nothing.
    EXPECT_FALSE(m_panel->textChanged(m_controls.note));
    // The user's edit: the box's own text changes, not through the panel.
    SendMessageW(m_controls.note, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"A5"));
    EXPECT_TRUE(m_panel->textChanged(m_controls.note));
    EXPECT_FALSE(m_panel->textChanged(m_controls.note)) << "reported twice";
    // The program's own write is seen too: the report that follows it is none.
    m_panel->setNoteText(U"A6");
    EXPECT_FALSE(m_panel->textChanged(m_controls.note));
    EXPECT_FALSE(m_panel->textChanged(m_controls.freqCaption)) << "not a box";
}

TEST_F(WinPanelTest, AChangeOfTheFlatStateRaisesOneClickWithTheNewStateInPlace)
{
    m_panel->setFlatState(1);
    EXPECT_EQ(m_flatClicks, 1);
    EXPECT_EQ(m_flatSeenInside, 1);
    EXPECT_EQ(SendMessageW(m_controls.flat, BM_GETCHECK, 0, 0), BST_CHECKED);
    // BM_SETCHECK itself sends no BN_CLICKED: the Click came from the panel.
    EXPECT_EQ(m_seen.clicks, 0);

    m_panel->setFlatState(1);
    EXPECT_EQ(m_flatClicks, 1) << "a write of the state it has";
    m_panel->setFlatState(0);
    EXPECT_EQ(m_flatClicks, 2);
    EXPECT_EQ(m_flatSeenInside, 0);
}

TEST_F(WinPanelTest, CaptionsAndTheLoopStateRaiseNothing)
{
    m_panel->setFreqCaption(U"Note : la 4");
    m_panel->setNoteCaption(U"(440 Hz)");
    EXPECT_EQ(m_panel->freqCaption(), U"Note : la 4");
    EXPECT_EQ(m_noteChanges + m_freqChanges + m_flatClicks, 0);
    EXPECT_EQ(m_panel->loopState(), 0);
    SendMessageW(m_controls.loop, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(m_panel->loopState(), 1);
}

TEST_F(WinPanelTest, TextsKeepEveryCodePointThroughTheControls)
{
    // A character beyond the first plane is two UTF-16 units in the box and
    // one code point for the logic, which cuts the note box by code points.
    const Text clef = U"\U0001D11E4";
    m_panel->setNoteText(clef);
    EXPECT_EQ(m_panel->noteText(), clef);
    EXPECT_EQ(GetWindowTextLengthW(m_controls.note), 3);
}

// The boxes as the window makes them hold 32,767 UTF-16 units whichever
// way text comes: an edit control's own limit bounds the user's keys and
// pastes only, not a WM_SETTEXT. (With no limit, a megabyte pasted stayed
// in the idle window.)
TEST_F(WinPanelTest, ABoxHoldsAtMost32767UnitsHoweverTextComes)
{
    limitBoxText(m_controls.note);
    limitBoxText(m_controls.freq);
    const std::wstring full(32767, L'4');
    const std::wstring tooLong(40000, L'4');
    const auto paste = [this](HWND box, const std::wstring& text) {
        ASSERT_TRUE(OpenClipboard(m_parent));
        EmptyClipboard();
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        HGLOBAL const memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(memory), text.c_str(), bytes);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
        SendMessageW(box, WM_PASTE, 0, 0);
    };
    struct Way
    {
        const char* tag;
        std::function<void(HWND)> write;
        int units;
        wchar_t last;
    };
    const Way ways[] = {
        {"a key typed into a full box",
         [&](HWND box) {
             SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(full.c_str()));
             SendMessageW(box, EM_SETSEL, 32767, 32767);
             SendMessageW(box, WM_CHAR, L'5', 0);
         },
         32767, L'4'},
        {"a paste", [&](HWND box) { paste(box, tooLong); }, 32767, L'4'},
        {"a selection replaced",
         [&](HWND box) {
             SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(tooLong.c_str()));
         },
         32767, L'4'},
        {"a screen reader's text",
         [&](HWND box) {
             SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(tooLong.c_str()));
         },
         32767, L'4'},
        {"the program's write",
         [&](HWND box) {
             const Text text(40000, U'4');
             if (box == m_controls.note) {
                 m_panel->setNoteText(text);
             } else {
                 m_panel->setFreqText(text);
             }
         },
         32767, L'4'},
        {"a pair of surrogates at the cut",
         [&](HWND box) {
             const std::wstring text = std::wstring(32766, L'A') + L"\U0001D11E";
             SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
         },
         32766, L'A'},
    };
    for (HWND const box : {m_controls.note, m_controls.freq}) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.tag) + (box == m_controls.note ? " (note)" : " (freq)"));
            SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
            way.write(box);
            EXPECT_EQ(GetWindowTextLengthW(box), way.units);
            std::wstring text(static_cast<std::size_t>(way.units) + 1, L'\0');
            GetWindowTextW(box, text.data(), static_cast<int>(text.size()));
            EXPECT_EQ(text[static_cast<std::size_t>(way.units) - 1], way.last);
        }
    }
}

TEST(WinText, LoneSurrogatesStayTheUnitsTheyAre)
{
    const struct
    {
        const char* tag;
        std::wstring wide;
        Text text;
    } rows[] = {
        {"pair", L"\xD834\xDD1E", U"\U0001D11E"},
        {"lone high at the end", L"A\xD834", Text{U'A', char32_t{0xD834}}},
        {"lone low",
         L"\xDD1E"
         L"4",
         Text{char32_t{0xDD1E}, U'4'}},
        {"low before high", L"\xDD1E\xD834", Text{char32_t{0xDD1E}, char32_t{0xD834}}},
        {"accents", L"bémol", U"bémol"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(fromWide(row.wide), row.text) << row.tag;
        EXPECT_EQ(toWide(row.text), row.wide) << row.tag << ": back unchanged";
    }
    EXPECT_EQ(toWide(Text(1, static_cast<char32_t>(0x110000))), std::wstring(1, L'\xFFFD'));
}

// The loop's first tick at once, whatever the interval: one so long that no
// tick of SetTimer's own comes during the test.
TEST(WinLoopTimer, TheFirstTickComesAtOnceWhenItStarts)
{
    HWND const window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    static constexpr UINT_PTR kId = 7;
    WinLoopTimer timer(window, kId, 60000);
    const auto ticksQueued = [window] {
        int ticks = 0;
        MSG message;
        while (PeekMessageW(&message, window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            EXPECT_EQ(message.wParam, kId);
            ++ticks;
        }
        return ticks;
    };
    const struct
    {
        const char* tag;
        bool start; // else stop
        int ticks;
    } steps[] = {
        {"started", true, 1},
        {"stopped", false, 0},
        {"started after the stop", true, 1},
    };
    for (const auto& step : steps) {
        if (step.start) {
            timer.start();
        } else {
            timer.stop();
        }
        EXPECT_EQ(ticksQueued(), step.ticks) << step.tag;
    }
    timer.stop();
    DestroyWindow(window);
}

TEST(WinNumbers, TheLocaleNumbersOfTheFrequencyBox)
{
    const struct
    {
        const char* tag;
        const wchar_t* separator;
        Text text;
        std::optional<std::int32_t> value;
    } rows[] = {
        {"digits", L".", U"440", 440},
        {"zero", L".", U"0", 0},
        {"half to even down", L".", U"440.5", 440},
        {"half to even up", L".", U"441.5", 442},
        {"comma of a French locale", L",", U"440,5", 440},
        {"point in a French locale", L",", U"440.5", std::nullopt},
        {"empty", L".", U"", std::nullopt},
        {"letters", L".", U"44a", std::nullopt},
        {"separator alone", L".", U".", std::nullopt},
        {"exponent", L".", U"1e3", std::nullopt},
        {"largest", L".", U"2147483647", 2147483647},
        {"past the largest", L".", U"2147483648", std::nullopt},
        {"smallest", L".", U"-2147483648", -2147483647 - 1},
        {"blank before", L".", U" 440", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(WinNumbers(row.separator).toInt32(row.text), row.value) << row.tag;
    }
}

} // namespace
} // namespace diapason
