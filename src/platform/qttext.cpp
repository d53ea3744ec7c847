// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qttext.h"

namespace diapason {

Text toText(const QString& text)
{
    Text out;
    // Enough for the longest case, since a surrogate pair shrinks to one code point.
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // The length check comes before the look at the next unit, so a high surrogate at the very
        // end stays alone; D83D DE00 becomes 1F600.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.push_back(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
            // The low half is already used.
            ++i;
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

QString toQString(const Text& text)
{
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char32_t c : text) {
        if (c >= 0x10000 && c <= 0x10FFFF) { // requiresSurrogates() says yes beyond too
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else if (c <= 0xFFFF) {
            // Lone surrogates, D800 to DFFF, pass here unchanged, which the round trip relies on.
            out.append(QChar(static_cast<char16_t>(c)));
        } else {
            out.append(QChar(QChar::ReplacementCharacter)); // beyond Unicode
        }
    }
    return out;
}

} // namespace diapason
