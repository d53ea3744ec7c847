// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "panel.h"

#include <string>
#include <string_view>

namespace diapason {

// UTF-8 to code points. Whatever is not well-formed UTF-8 (a stray byte, a
// cut sequence, an overlong form, a surrogate) becomes one U+FFFD per
// maximal bad part, so that every byte string gives a text and no byte is
// read twice.
Text fromUtf8(std::string_view bytes);

// Code points to UTF-8; one that is no Unicode scalar value (a surrogate,
// past U+10FFFF) is written U+FFFD.
std::string toUtf8(const Text& text);

} // namespace diapason
