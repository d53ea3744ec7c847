// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winnumbers.h"

#include "userlocale.h"
#include "utf8.h"
#include "wintext.h"

namespace diapason {

// Reads frequency text with a decimal separator fixed at construction, the user's locale's by
// default or one the caller gives, so a later locale change does not affect it.
WinNumbers::WinNumbers() : m_separator(fromUtf8(userDecimalSeparator())) {}

WinNumbers::WinNumbers(const std::wstring& decimalSeparator)
    : m_separator(fromWide(decimalSeparator))
{
}

std::optional<std::int32_t> WinNumbers::toInt32(const Text& text) const
{
    return localeDecimalToInt32(text, m_separator);
}

} // namespace diapason
