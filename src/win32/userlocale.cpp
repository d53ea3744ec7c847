// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "userlocale.h"

#include <windows.h>

namespace diapason {

std::string userDecimalSeparator()
{
    // LOCALE_SDECIMAL is at most three characters and the terminating null.
    wchar_t separator[8] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                       static_cast<int>(sizeof separator / sizeof separator[0]));
    if (length <= 1) {
        return ".";
    }
    const int units = length - 1;
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, separator, units, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return ".";
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, separator, units, text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace diapason
