// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The design's pictures as the window draws them: the bitmaps pictures.rc
// carries at 96 and 192 dpi, the background, and the face of a picture
// button drawn by its owner in the design's colour; and the one face the
// window draws for the system's own buttons, the string pressed in.

#include <string_view>
#include <windows.h>

namespace diapason {

struct Picture
{
    HBITMAP bitmap = nullptr;
    SIZE size = {0, 0};
};

// The picture at the window's dpi: drawn for 96 or 192 dpi, and stretched
// only at other dpi. No bitmap when the resource is missing.
Picture loadPicture(HINSTANCE instance, std::string_view base, UINT dpi);
void freePicture(Picture& picture);

// The face of a button drawn by its owner: the system's frame, the design's
// ground inside it (none: the frame's own), the picture centred and cut at
// the face's edges.
void drawPictureButton(const DRAWITEMSTRUCT& item, const Picture& picture, HBRUSH ground, UINT dpi);

// A string button pressed in, drawn here (as its custom draw begins, in
// place of the system's drawing): sunk in its frame, its letter on the
// design's colours for the user's choice (the scheme's highlight). False for
// the five others, left to the system in the scheme's own pair.
bool drawChosenString(HWND button, HDC dc, RECT place, bool focused, UINT dpi);

// The toggle button pressed in, drawn here as its custom draw begins: sunk
// in its frame, with its pressed picture (design::pressedPictureOf), whose
// ground differs from the released picture's, since the bevel alone hardly
// shows the state. False while it is released, left to the system.
bool drawPressedToggle(HWND button, HDC dc, RECT place, bool focused, const Picture& pressed,
                       UINT dpi);

// The window's ground: the picture from the corner at its natural size, the
// system's face colour beyond it when the window is made larger.
void paintBackground(HWND window, HDC dc, const Picture& background);

} // namespace diapason
