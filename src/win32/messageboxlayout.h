// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where the message box's text and OK button go, as a system message box
// places them, from sizes measured on the box: no window here.

#include <windows.h>

namespace diapason {

struct MessageBoxLayout
{
    RECT label;
    RECT button;
    int clientWidth;
    int clientHeight;
};

// The text with two margins around it, wide enough for the button and for
// `titleRoom` (the title bar's least width, its own margins included), the
// button centred under the text by one margin and one from the bottom.
MessageBoxLayout layOutMessageBox(int margin, SIZE button, SIZE text, int titleRoom);

// The top-left corner of a window of `width` by `height` centred over
// `owner`.
POINT centredOver(const RECT& owner, int width, int height);

} // namespace diapason
