// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Texts between the logic's code points and the UTF-16 of the Windows API.

#include "panel.h"

#include <string>
#include <string_view>

namespace diapason {

// A lone surrogate, which an edit box lets the user paste, becomes U+FFFD.
Text fromWide(std::wstring_view text);

// A code point past U+10FFFF or a surrogate becomes U+FFFD.
std::wstring toWide(const Text& text);

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

} // namespace diapason
