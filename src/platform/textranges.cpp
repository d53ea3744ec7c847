// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textranges.h"

#include <algorithm>

namespace diapason {

TextRange boundedExtentsRange(TextRange asked, int longest)
{
    // Offsets before the text and past its end have no rectangle: dropping
    // them from the range changes nothing in the union the bridge makes. An
    // end before -1 is before the start whatever the start: nothing to
    // measure, as the bridge answers for an end at or before the start.
    const int start = std::clamp(asked.start, 0, longest);
    int end = asked.end;
    if (end < -1) {
        end = 0;
    } else if (end > longest) {
        end = -1;
    }
    return {start, end};
}

int utf16Length(std::string_view utf8)
{
    int units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) {
            continue; // a continuation byte
        }
        // A lead byte of four bytes is a character beyond the Basic
        // Multilingual Plane: a surrogate pair.
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

int boundedInsertLength(int length, std::string_view utf8Text)
{
    return std::min(length, utf16Length(utf8Text));
}

} // namespace diapason
