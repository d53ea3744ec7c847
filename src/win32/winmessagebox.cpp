// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winmessagebox.h"

#include "dialogtemplate.h"
#include "messageboxlayout.h"
#include "resources.h"
#include "wintext.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace diapason {

namespace {

constexpr WORD kMessageTextId = 100;

std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The label's text on one line, in the dialog's font.
SIZE textExtent(HWND dialog, HWND label)
{
    const std::wstring message = windowText(label);
    HDC const dc = GetDC(label);
    HGDIOBJ const oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    RECT textRect = {0, 0, 0, 0};
    DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &textRect,
              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    ReleaseDC(label, dc);
    return {textRect.right, textRect.bottom};
}

// Room for the title bar's text, in the caption's font, with its icon and
// buttons; none when the system does not say its fonts.
int titleRoom(HWND dialog)
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return 0;
    }
    HFONT const captionFont = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC const screen = GetDC(dialog);
    HGDIOBJ const previous = SelectObject(screen, captionFont);
    SIZE title = {0, 0};
    TEXTMETRICW line = {};
    wchar_t caption[64] = {};
    const int length = GetWindowTextW(dialog, caption, static_cast<int>(std::size(caption)));
    GetTextExtentPoint32W(screen, caption, length, &title);
    GetTextMetricsW(screen, &line);
    SelectObject(screen, previous);
    ReleaseDC(dialog, screen);
    DeleteObject(captionFont);
    return messageBoxLeastWidth(static_cast<int>(title.cx), static_cast<int>(line.tmHeight));
}

void moveTo(HWND window, const RECT& place)
{
    MoveWindow(window, place.left, place.top, place.right - place.left, place.bottom - place.top,
               FALSE);
}

// Lays the box out for its text as a message box does: the text with a
// margin around it, the button centred under it, the box centred over the
// window it belongs to.
void layOutMessage(HWND dialog)
{
    HWND const label = GetDlgItem(dialog, kMessageTextId);
    RECT units = {7, 7, 50, 14}; // margin, margin, button width, button height
    MapDialogRect(dialog, &units);
    const MessageBoxLayout laid = layOutMessageBox(units.left, {units.right, units.bottom},
                                                   textExtent(dialog, label), titleRoom(dialog));
    moveTo(label, laid.label);
    moveTo(GetDlgItem(dialog, IDOK), laid.button);

    RECT frame = {0, 0, laid.clientWidth, laid.clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT owner = {0, 0, 0, 0};
    HWND const parent = GetWindow(dialog, GW_OWNER);
    if (parent == nullptr || !GetWindowRect(parent, &owner)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
    }
    const POINT place = centredOver(owner, width, height);
    SetWindowPos(dialog, nullptr, place.x, place.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The program's icon in the box's title bar and task switcher, as on its
// window; a dialog has none of its own, and Windows would show its generic
// one. Shared icons: the system frees them with the program.
void setProgramIcon(HWND dialog, HINSTANCE instance)
{
    const auto icon = [instance](int metricX, int metricY) {
        return reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId),
                                                   IMAGE_ICON, GetSystemMetrics(metricX),
                                                   GetSystemMetrics(metricY), LR_SHARED));
    };
    SendMessageW(dialog, WM_SETICON, ICON_SMALL, icon(SM_CXSMICON, SM_CYSMICON));
    SendMessageW(dialog, WM_SETICON, ICON_BIG, icon(SM_CXICON, SM_CYICON));
}

INT_PTR CALLBACK messageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        setProgramIcon(dialog, reinterpret_cast<HINSTANCE>(lParam));
        layOutMessage(dialog);
        return TRUE; // the focus goes to OK
    case WM_COMMAND:
        // Escape and the close box too, as a message box with OK alone.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

} // namespace

void WinMessageBox::showMessage(const Text& text)
{
    const std::wstring message = toWide(text);
    DialogTemplate dialog;
    dialog.header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 2, L"Diapason",
                  8, L"MS Shell Dlg");
    dialog.item(WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, kMessageTextId, 0x0082,
                message.c_str());
    dialog.item(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, 0x0080, L"OK");
    DialogBoxIndirectParamW(m_instance, dialog.data(), m_owner, messageProcedure,
                            reinterpret_cast<LPARAM>(m_instance));
}

} // namespace diapason
