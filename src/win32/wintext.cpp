// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wintext.h"

#include "utf8.h"

namespace diapason {

namespace {

// Carries text between UTF-16 and whole code points, and reaches UTF-8 by passing through code
// points in both directions.
constexpr char32_t kReplacement = 0xFFFD;

bool isHigh(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

Text fromWide(std::wstring_view text)
{
    Text out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        // The bounds test comes before the look at the next unit. A high half at the end of the
        // text, or before anything but a low half, falls to the branch that copies it unchanged.
        if (isHigh(unit) && i + 1 < text.size() && isLow(text[i + 1])) {
            // D834 DD1E gives 0x34 << 10 = 0xD000, plus 0x11E, plus 0x10000: U+1D11E.
            out.push_back(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                          (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            out.push_back(static_cast<char32_t>(unit));
        }
    }
    return out;
}

std::wstring toWide(const Text& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c >= 0x10000 && c <= 0x10FFFF) {
            const char32_t v = c - 0x10000;
            // U+1D11E less 0x10000 is 0xD11E: its top bits 0x34 make D834, its low ten 0x11E make
            // DD1E.
            out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
        } else if (c > 0x10FFFF) {
            out.push_back(static_cast<wchar_t>(kReplacement));
        } else {
            // Lone surrogates pass through here too.
            out.push_back(static_cast<wchar_t>(c));
        }
    }
    return out;
}

std::wstring wideFromUtf8(std::string_view text) { return toWide(fromUtf8(text)); }

std::string utf8FromWide(std::wstring_view text) { return toUtf8(fromWide(text)); }

} // namespace diapason
