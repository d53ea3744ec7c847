// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The timbre's items in a real window's system menu, checked as the choice
// is, and the registry value that keeps the choice, as Windows stores it.

#include "wintimbremenu.h"

#include "fakes.h"
#include "timbrechoice.h"
#include "winsettings.h"
#include "wintext.h"

#include <cwctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace diapason {
namespace {

using testing::MemoryTimbreStore;
using testing::RecordingTone;

const wchar_t kKey[] = L"Software\\Diapason";

// Each item of a menu as its text and whether it is checked.
std::vector<std::pair<std::wstring, bool>> itemsOf(HMENU menu)
{
    std::vector<std::pair<std::wstring, bool>> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        items.emplace_back(text, (state & MF_CHECKED) != 0);
    }
    return items;
}

class SystemMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override { DestroyWindow(window); }

    std::vector<std::pair<std::wstring, bool>> lastTwo()
    {
        auto items = itemsOf(GetSystemMenu(window, FALSE));
        return {items.end() - std::min<std::ptrdiff_t>(2, std::ssize(items)), items.end()};
    }

    HWND window = nullptr;
    RecordingTone tone;
    MemoryTimbreStore store;
};

using Items = std::vector<std::pair<std::wstring, bool>>;

TEST_F(SystemMenuTest, ItsItemsShowTheChoiceAndMakeIt)
{
    store.value = "rich";
    TimbreChoice choice(tone, store, std::nullopt);
    addTimbreToSystemMenu(window, choice);
    EXPECT_EQ(lastTwo(), (Items{{L"Son &pur", false}, {L"Son r&iche", true}}));

    // The command as the menu sends it, Windows' four low bits set.
    UINT pure = 0;
    HMENU const menu = GetSystemMenu(window, FALSE);
    pure = GetMenuItemID(menu, GetMenuItemCount(menu) - 2);
    // The choice waits for its turn, as the window's other input does.
    std::vector<std::function<void()>> inTurnLater;
    const InTurn inTurn = [&inTurnLater](std::function<void()> choose) {
        inTurnLater.push_back(std::move(choose));
    };
    EXPECT_TRUE(timbreSystemCommand(window, pure | 0x3, choice, inTurn));
    EXPECT_EQ(lastTwo(), (Items{{L"Son &pur", false}, {L"Son r&iche", true}}));
    EXPECT_EQ(tone.timbres, std::vector<Timbre>{Timbre::Rich});
    ASSERT_EQ(inTurnLater.size(), 1u);
    inTurnLater.front()();
    EXPECT_EQ(lastTwo(), (Items{{L"Son &pur", true}, {L"Son r&iche", false}}));
    EXPECT_EQ(tone.timbres, (std::vector<Timbre>{Timbre::Rich, Timbre::Pure}));
    EXPECT_EQ(store.writes, std::vector<std::string>{"sine"});
    // Windows' own commands are left to it.
    EXPECT_FALSE(timbreSystemCommand(window, SC_CLOSE, choice, inTurn));
    EXPECT_FALSE(timbreSystemCommand(window, SC_KEYMENU, choice, inTurn));
    EXPECT_EQ(inTurnLater.size(), 1u);
    EXPECT_EQ(choice.current(), Timbre::Pure);
}

// The letter after an item's '&', lower case; none for a separator or an
// item without one.
wchar_t accessLetter(const std::wstring& text)
{
    const auto at = text.find(L'&');
    if (at == std::wstring::npos || at + 1 >= text.size())
        return 0;
    return static_cast<wchar_t>(towlower(text[at + 1]));
}

TEST_F(SystemMenuTest, NoTwoItemsShareAnAccessLetter)
{
    TimbreChoice choice(tone, store, std::nullopt);
    addTimbreToSystemMenu(window, choice);
    const auto items = itemsOf(GetSystemMenu(window, FALSE));
    const auto ours = lastTwo();
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(accessLetter(ours[0].first), L'p');
    EXPECT_EQ(accessLetter(ours[1].first), L'i');
    // Windows' own items, in the prefix's language, keep theirs.
    for (auto item = items.begin(); item != items.end() - 2; ++item) {
        SCOPED_TRACE(utf8FromWide(item->first));
        EXPECT_NE(accessLetter(item->first), L'p');
        EXPECT_NE(accessLetter(item->first), L'i');
    }
}

// The registry of the prefix the tests run in, left as it was found: no key.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }
    void TearDown() override { RegDeleteKeyW(HKEY_CURRENT_USER, kKey); }

    static void put(DWORD type, const void* data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Timbre", 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(key);
    }
    static void putText(const std::wstring& text)
    {
        put(REG_SZ, text.c_str(), static_cast<DWORD>(sizeof(wchar_t) * (text.size() + 1)));
    }
};

TEST_F(RegistryTest, WhatIsWrittenIsReadBackAsAString)
{
    WinTimbreStore store;
    EXPECT_EQ(store.read(), std::nullopt);
    store.write("rich");
    EXPECT_EQ(store.read(), "rich");
    store.write("sine");
    EXPECT_EQ(store.read(), "sine");

    wchar_t text[16] = {};
    DWORD type = 0;
    DWORD size = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, kKey, L"Timbre", RRF_RT_ANY, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::wstring(text), L"sine");
}

TEST_F(RegistryTest, AValueThatIsNoneOfOursReadsAsNothingOrAsItsText)
{
    WinTimbreStore store;
    const DWORD number = 1;
    put(REG_DWORD, &number, sizeof number);
    EXPECT_EQ(store.read(), std::nullopt) << "a number";
    putText(L"riche");
    EXPECT_EQ(store.read(), "riche") << "the menu's word, which the choice refuses";
    putText(L"richeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
    EXPECT_EQ(store.read(), std::nullopt) << "too long to be a word of ours";
    putText(L"ri\u00e7h");
    EXPECT_EQ(store.read(), std::nullopt) << "not ASCII";
    // Without its terminating null, as another program may write it.
    put(REG_SZ, L"rich", static_cast<DWORD>(sizeof(wchar_t) * 4));
    EXPECT_EQ(store.read(), "rich");
}

} // namespace
} // namespace diapason
