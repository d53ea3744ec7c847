// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace diapason {

std::optional<std::int32_t> roundedToInt32(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // nearbyint in the default rounding mode: halves go to the even neighbour.
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

int messageBoxLeastWidth(int titleWidth, int titleLineHeight)
{
    constexpr int kLinesBesidesTitle = 10;
    return titleWidth + kLinesBesidesTitle * titleLineHeight;
}

namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

} // namespace

std::optional<std::int32_t> localeDecimalToInt32(const Text& text, const Text& decimalSeparator)
{
    // The number in the C locale's writing, whatever the user's locale writes.
    std::string plain;
    std::size_t at = 0;
    if (at < text.size() && text[at] == U'-') {
        plain.push_back('-');
        ++at;
    }
    bool digits = false;
    while (at < text.size() && isDigit(text[at])) {
        plain.push_back(static_cast<char>(text[at++]));
        digits = true;
    }
    if (!decimalSeparator.empty() &&
        text.compare(at, decimalSeparator.size(), decimalSeparator) == 0) {
        at += decimalSeparator.size();
        plain.push_back('.');
        while (at < text.size() && isDigit(text[at])) {
            plain.push_back(static_cast<char>(text[at++]));
            digits = true;
        }
    }
    if (!digits || at != text.size()) {
        return std::nullopt;
    }
    // from_chars, not strtod: the C library's reading follows the process's
    // locale, which the Qt application sets to the user's.
    double value = 0.0;
    const char* const end = plain.data() + plain.size();
    const auto [stop, error] = std::from_chars(plain.data(), end, value, std::chars_format::fixed);
    if (error != std::errc{} || stop != end) { // out of a double's range too
        return std::nullopt;
    }
    return roundedToInt32(value);
}

} // namespace diapason
