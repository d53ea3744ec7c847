// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wintimbremenu.h"

#include "timbrechoice.h"
#include "wintext.h"

#include <windowsx.h>

namespace diapason {
namespace {

// System commands of our own stay below SC_SIZE and keep their four low
// bits clear, which Windows uses itself.
constexpr UINT kPureCommand = 0x0010;
constexpr UINT kRichCommand = 0x0020;

UINT commandOf(Timbre timbre) { return timbre == Timbre::Rich ? kRichCommand : kPureCommand; }

void appendItems(HMENU menu, const TimbreChoice& choice)
{
    AppendMenuW(menu, MF_STRING, kPureCommand, wideFromUtf8(timbreMenuItem(Timbre::Pure)).c_str());
    AppendMenuW(menu, MF_STRING, kRichCommand, wideFromUtf8(timbreMenuItem(Timbre::Rich)).c_str());
    CheckMenuRadioItem(menu, kPureCommand, kRichCommand, commandOf(choice.current()), MF_BYCOMMAND);
}

void choose(HWND window, UINT command, TimbreChoice& choice)
{
    // Anything but the rich command counts as pure, so callers rule out foreign ids and 0 first.
    choice.choose(command == kRichCommand ? Timbre::Rich : Timbre::Pure);
    // The system menu lasts as long as the window, so its mark is moved here even when the choice
    // came from the context menu, which is built anew each time. The mark follows what the choice
    // now holds, not the command.
    CheckMenuRadioItem(GetSystemMenu(window, FALSE), kPureCommand, kRichCommand,
                       commandOf(choice.current()), MF_BYCOMMAND);
}

} // namespace

void addTimbreToSystemMenu(HWND window, const TimbreChoice& choice)
{
    HMENU const menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr)
        return;
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    appendItems(menu, choice);
}

bool timbreSystemCommand(HWND window, WPARAM command, TimbreChoice& choice, const InTurn& inTurn)
{
    const auto id = static_cast<UINT>(command & 0xFFF0);
    if (id != kPureCommand && id != kRichCommand)
        return false;
    inTurn([window, id, &choice] { choose(window, id, choice); });
    return true;
}

void showTimbreMenu(HWND window, HWND control, LPARAM place, TimbreChoice& choice,
                    const InTurn& inTurn)
{
    POINT at = {GET_X_LPARAM(place), GET_Y_LPARAM(place)};
    if (at.x == -1 && at.y == -1) {
        RECT bounds = {};
        GetWindowRect(control, &bounds);
        at = {bounds.left, bounds.bottom};
    }
    HMENU const menu = CreatePopupMenu();
    if (menu == nullptr)
        return;
    appendItems(menu, choice);
    const auto command = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                         at.y, window, nullptr));
    DestroyMenu(menu);
    // However the menu ended (a choice, Escape, a click elsewhere), the focus
    // is on the control it was opened on, and said to be: the control kept
    // it through the menu, so nothing else tells a screen reader, which
    // followed the menu and is left on the window.
    if (GetFocus() != control)
        SetFocus(control);
    NotifyWinEvent(EVENT_OBJECT_FOCUS, control, OBJID_CLIENT, CHILDID_SELF);
    if (command != 0)
        inTurn([window, command, &choice] { choose(window, command, choice); });
}

} // namespace diapason
