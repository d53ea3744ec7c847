// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <optional>
#include <string>

namespace diapason {

// A frequency text as a number of the user's locale (localeDecimalToInt32),
// with the decimal separator the command line's --a4 takes too.
class WinNumbers final : public NumberConversion
{
public:
    WinNumbers();
    explicit WinNumbers(const std::wstring& decimalSeparator);
    std::optional<std::int32_t> toInt32(const Text& text) const override;

private:
    Text m_separator;
};

} // namespace diapason
