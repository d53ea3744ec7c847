// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The timbre's choice in the Win32 window: two radio items, "Son pur" and
// "Son riche", the one in force checked, in the window's system menu
// (Alt+Space) and in a context menu on the loudspeaker and the loop toggle
// (the right button, the Menu key, Shift+F10).

#include <functional>
#include <windows.h>

namespace diapason {

class TimbreChoice;

// Runs a choice now, or in its turn once the tone that sounds has ended.
using InTurn = std::function<void(std::function<void()>)>;

// Appends the items to the window's system menu.
void addTimbreToSystemMenu(HWND window, const TimbreChoice& choice);

// A WM_SYSCOMMAND of one of the items: chooses it in its turn and returns
// true.
bool timbreSystemCommand(HWND window, WPARAM command, TimbreChoice& choice, const InTurn& inTurn);

// The context menu from a WM_CONTEXTMENU's place (-1, -1 from the
// keyboard: under the control), modal until an item is chosen or it is
// dismissed; the item chosen is taken in its turn.
void showTimbreMenu(HWND window, HWND control, LPARAM place, TimbreChoice& choice,
                    const InTurn& inTurn);

} // namespace diapason
