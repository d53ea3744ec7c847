// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "utf8.h"

namespace diapason {

namespace {

// Converts between UTF-8 bytes and Text, one element for each code point, in both directions
// without ever failing: what cannot be decoded or encoded becomes U+FFFD. Passing bytes through
// fromUtf8 and then toUtf8 therefore gives well-formed UTF-8, and leaves text that was already
// well formed unchanged.
constexpr char32_t kReplacement = U'\uFFFD';

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

} // namespace

Text fromUtf8(std::string_view bytes)
{
    Text text;
    // Each code point takes at least one byte, so the byte count is enough room.
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        // The length the lead byte announces, and the range its second byte
        // must fall in: the bounds that keep out overlong forms, surrogates
        // and code points past U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        char32_t value = 0;
        // 0xC0 and 0xC1 are left out, as they could only start overlong forms. They fall to the
        // last branch with stray continuation bytes and 0xF5 upwards.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            // 0xED 0xA0 0x80 would decode to 0xD800, the first surrogate, so the second byte stops
            // at 0x9F.
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            text.push_back(kReplacement);
            ++i;
            continue;
        }
        std::size_t taken = 1;
        bool whole = true;
        while (taken < length) {
            if (i + taken >= bytes.size()) {
                whole = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(bytes[i + taken]);
            const bool fits = taken == 1 ? byte >= low && byte <= high : isContinuation(byte);
            if (!fits) {
                whole = false;
                break;
            }
            // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
            // sign.
            value = (value << 6) | (byte & 0x3Fu);
            ++taken;
        }
        text.push_back(whole ? value : kReplacement);
        // Skips only the bytes that fitted; the one that did not is read again as a lead. E2 82 41
        // gives one U+FFFD, then "A".
        i += taken;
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
