// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "utf8.h"

#include <optional>

namespace diapason {

namespace {

// Converts between UTF-8 bytes and Text, one element for each code point, in both directions
// without ever failing: what cannot be decoded or encoded becomes U+FFFD. Passing bytes through
// fromUtf8 and then toUtf8 therefore gives well-formed UTF-8, and leaves text that was already
// well formed unchanged.
constexpr char32_t kReplacement = U'\uFFFD';

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// What a lead byte announces: the sequence's length, the range its second
// byte must fall in (the bounds that keep out overlong forms, surrogates and
// code points past U+10FFFF), and the lead's own bits of the value.
struct Lead
{
    std::size_t length;
    unsigned char low;
    unsigned char high;
    char32_t value;
};

std::optional<Lead> leadOf(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return Lead{2, 0x80, 0xBF, lead & 0x1Fu};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return Lead{3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                    static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF), lead & 0x0Fu};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return Lead{4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                    static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF), lead & 0x07u};
    }
    return std::nullopt;
}

struct Decoded
{
    char32_t value;
    std::size_t taken; // the bytes it spans: a bad sequence's up to where it fails
};

// The code point that starts at bytes[i], or kReplacement for a sequence that
// is cut short, ill-formed or never one.
Decoded decodeAt(std::string_view bytes, std::size_t i)
{
    const auto first = static_cast<unsigned char>(bytes[i]);
    if (first < 0x80) {
        return {first, 1};
    }
    const std::optional<Lead> lead = leadOf(first);
    if (!lead) {
        return {kReplacement, 1};
    }
    char32_t value = lead->value;
    for (std::size_t taken = 1; taken < lead->length; ++taken) {
        if (i + taken >= bytes.size()) {
            return {kReplacement, taken};
        }
        const auto byte = static_cast<unsigned char>(bytes[i + taken]);
        const bool fits =
            taken == 1 ? byte >= lead->low && byte <= lead->high : isContinuation(byte);
        if (!fits) {
            return {kReplacement, taken};
        }
        value = (value << 6) | (byte & 0x3Fu);
    }
    return {value, lead->length};
}

} // namespace

Text fromUtf8(std::string_view bytes)
{
    Text text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Decoded decoded = decodeAt(bytes, i);
        text.push_back(decoded.value);
        i += decoded.taken;
    }
    return text;
}

std::string toUtf8(const Text& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (char32_t c : text) {
        // c is a copy, so the caller's text is not altered. Surrogates and values past U+10FFFF
        // have no UTF-8 form.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = kReplacement;
        }
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // The lead takes the top four bits and two bytes take six each: 0x20AC gives E2, 82,
            // AC.
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

} // namespace diapason
