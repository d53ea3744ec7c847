// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The design's kinds of control as the system's own controls: the class
// and the styles each is created with.

#include "windowdesign.h"

#include <string>
#include <windows.h>

namespace diapason {

const wchar_t* controlClass(design::Kind kind);
// The first string button opens the group of six, and is its one Tab stop.
DWORD controlStyle(const design::Control& control, bool firstPreset);
DWORD controlExStyle(const design::Control& control);
// The text the control is created with. A picture button's text is never
// drawn; it is its name for a screen reader, as a caption is a check box's.
std::wstring creationText(const design::Control& control);

// A colour of the design (design::isColour), as GDI takes it.
COLORREF toColorRef(std::uint32_t rgb);
// A colour GDI gives (a text colour, a system colour) as the design's 0xRRGGBB.
std::uint32_t fromColorRef(COLORREF colour);

} // namespace diapason
