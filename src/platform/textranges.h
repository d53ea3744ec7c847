// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string_view>

namespace diapason {

// The ranges a screen reader names in its text questions, bounded before Qt
// 6.4's bridge runs over them (screenreaderranges.h). Offsets are UTF-16
// indices, as everywhere in Qt's accessibility; an end of -1 is the end of
// the text, as in AT-SPI.

struct TextRange
{
    int start;
    int end;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// The range to measure for Text.GetRangeExtents, given that no box holds more
// than `longest` characters: the bridge then runs over `longest` offsets at
// most. Where the range asked reaches out of every text (before 0, or past
// `longest`) the answer is the same as for the range clamped to the box's
// own text: past every text, the end becomes -1, the box's own end. A range
// within 0..longest is passed on as it is.
TextRange boundedExtentsRange(TextRange asked, int longest);

// How many UTF-16 units a UTF-8 text becomes in a QString. The text is valid
// UTF-8, as D-Bus guarantees of its strings.
int utf16Length(std::string_view utf8);

// The length EditableText.InsertText cuts its text to: the caller's, or the
// text's own where the caller's is longer (Qt's bridge would pad the text to
// it with characters nobody wrote).
int boundedInsertLength(int length, std::string_view utf8Text);

} // namespace diapason
