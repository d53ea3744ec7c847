// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winsettings.h"

#include <array>
#include <windows.h>

namespace diapason {
namespace {

// Keeps one short word in the current user's registry. read() gives back nothing for a missing
// key, a missing value, a type other than REG_SZ, text too long for its buffer or a character
// beyond ASCII, so a caller sees a plain word or none. write() creates the key when needed and
// reports a failure through the callback.
const wchar_t kKey[] = L"Software\\Diapason";
const wchar_t kValue[] = L"Timbre";

} // namespace

std::optional<std::string> WinTimbreStore::read() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // Our words are short: a longer value is none of them, and is not read.
    std::array<wchar_t, 16> text = {};
    DWORD type = 0;
    // One character less than the buffer holds, so a value stored without a terminator still ends
    // at a zero; 16 or more characters fail with ERROR_MORE_DATA.
    auto size = static_cast<DWORD>(sizeof(wchar_t) * (text.size() - 1));
    const LSTATUS status =
        RegQueryValueExW(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    std::string setting;
    for (std::size_t i = 0; i < size / sizeof(wchar_t) && text[i] != L'\0'; ++i) {
        // Only ASCII letters make one of our words.
        if (text[i] > 0x7f)
            return std::nullopt;
        setting.push_back(static_cast<char>(text[i]));
    }
    return setting;
}

void WinTimbreStore::write(std::string_view setting)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                     &key, nullptr);
    if (status == ERROR_SUCCESS) {
        const std::wstring text(setting.begin(), setting.end());
        // A REG_SZ size is in bytes and counts the terminating zero.
        status = RegSetValueExW(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(sizeof(wchar_t) * (text.size() + 1)));
        RegCloseKey(key);
    }
    if (status == ERROR_SUCCESS || m_told || !m_notStored)
        return;
    // Set before the call, so a write made from the callback reports nothing again.
    m_told = true;
    m_notStored("HKEY_CURRENT_USER\\Software\\Diapason",
                status == ERROR_ACCESS_DENIED ? "écriture refusée" : "erreur d'écriture");
}

} // namespace diapason
