// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Texts between the logic's code points and the UTF-16 of the Windows API.

#include "panel.h"

#include <string>
#include <string_view>

namespace diapason {

// A surrogate pair becomes one code point and back. A lone surrogate, which
// an edit box lets the user paste, stays the code unit it is, so that every
// text survives the round trip unchanged (as on the Qt window): what the
// program writes back into a box is what the user left there.
Text fromWide(std::wstring_view text);

// A code point past U+10FFFF becomes U+FFFD.
std::wstring toWide(const Text& text);

// UTF-8 and back; there a lone surrogate is U+FFFD, which is all UTF-8 can
// say of it.

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

} // namespace diapason
