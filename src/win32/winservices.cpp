// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winservices.h"

#include "wintext.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace diapason {

namespace {

std::wstring userSeparator()
{
    wchar_t separator[8] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                       static_cast<int>(sizeof separator / sizeof separator[0]));
    return length > 1 ? std::wstring(separator, static_cast<std::size_t>(length - 1))
                      : std::wstring(L".");
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

} // namespace

WinNumbers::WinNumbers() : WinNumbers(userSeparator()) {}

WinNumbers::WinNumbers(std::wstring decimalSeparator) : m_separator(fromWide(decimalSeparator)) {}

std::optional<std::int32_t> WinNumbers::toInt32(const Text& text) const
{
    // The number as the C library reads it, whatever the locale writes.
    std::string plain;
    std::size_t at = 0;
    if (at < text.size() && text[at] == U'-') {
        plain.push_back('-');
        ++at;
    }
    bool digits = false;
    while (at < text.size() && isDigit(text[at])) {
        plain.push_back(static_cast<char>(text[at++]));
        digits = true;
    }
    if (!m_separator.empty() && text.compare(at, m_separator.size(), m_separator) == 0) {
        at += m_separator.size();
        plain.push_back('.');
        while (at < text.size() && isDigit(text[at])) {
            plain.push_back(static_cast<char>(text[at++]));
            digits = true;
        }
    }
    if (!digits || at != text.size()) {
        return std::nullopt;
    }
    return roundedToInt32(std::strtod(plain.c_str(), nullptr));
}

namespace {

constexpr WORD kMessageTextId = 100;

// A dialog template in memory: the header, then each item, every part as
// 16-bit words and each item aligned to 32 bits.
class DialogTemplate
{
public:
    void header(DWORD style, WORD items, const wchar_t* title, WORD points, const wchar_t* font)
    {
        dword(style);
        dword(0); // extended style
        word(items);
        for (int i = 0; i < 4; ++i) {
            word(0); // x, y, cx, cy: placed in WM_INITDIALOG
        }
        word(0); // no menu
        word(0); // the dialog class
        text(title);
        word(points);
        text(font);
    }

    void item(DWORD style, WORD id, WORD systemClass, const wchar_t* caption)
    {
        if (m_words.size() % 2 != 0) {
            word(0);
        }
        dword(style);
        dword(0);
        for (int i = 0; i < 4; ++i) {
            word(0);
        }
        word(id);
        word(0xFFFF);
        word(systemClass);
        text(caption);
        word(0); // no creation data
    }

    const DLGTEMPLATE* data() const { return reinterpret_cast<const DLGTEMPLATE*>(m_words.data()); }

private:
    void word(WORD value) { m_words.push_back(value); }
    void dword(DWORD value)
    {
        word(LOWORD(value));
        word(HIWORD(value));
    }
    void text(const wchar_t* value)
    {
        for (; *value != L'\0'; ++value) {
            word(static_cast<WORD>(*value));
        }
        word(0);
    }

    std::vector<WORD> m_words;
};

// Lays the box out for its text as a message box does: the text with a
// margin around it, the button centred under it, the box centred over the
// window it belongs to.
void layOutMessage(HWND dialog)
{
    HWND const label = GetDlgItem(dialog, kMessageTextId);
    HWND const button = GetDlgItem(dialog, IDOK);
    RECT units = {7, 7, 50, 14}; // margin, margin, button width, button height
    MapDialogRect(dialog, &units);
    const int margin = units.left;

    const std::wstring message = [&] {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
        return text;
    }();
    HDC const dc = GetDC(label);
    HGDIOBJ const oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)));
    RECT textRect = {0, 0, 0, 0};
    DrawTextW(dc, message.c_str(), static_cast<int>(message.size()), &textRect,
              DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    ReleaseDC(label, dc);

    // Room for the title bar's text, in the caption's font, with its icon
    // and buttons: a title bar is about two lines of its font high, each
    // button about that square, with a line's margin at each end.
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    int titleRoom = 0;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        HFONT const captionFont = CreateFontIndirectW(&metrics.lfCaptionFont);
        HDC const screen = GetDC(dialog);
        HGDIOBJ const previous = SelectObject(screen, captionFont);
        SIZE title = {0, 0};
        TEXTMETRICW line = {};
        wchar_t caption[64] = {};
        const int length = GetWindowTextW(dialog, caption, 64);
        GetTextExtentPoint32W(screen, caption, length, &title);
        GetTextMetricsW(screen, &line);
        SelectObject(screen, previous);
        ReleaseDC(dialog, screen);
        DeleteObject(captionFont);
        titleRoom = static_cast<int>(title.cx) + 10 * static_cast<int>(line.tmHeight);
    }
    const int contentWidth = std::max(
        {static_cast<int>(textRect.right), static_cast<int>(units.right), titleRoom - 4 * margin});
    const int clientWidth = contentWidth + 4 * margin;
    const int clientHeight = margin * 2 + static_cast<int>(textRect.bottom) + margin +
                             static_cast<int>(units.bottom) + margin;
    MoveWindow(label, 2 * margin, 2 * margin, contentWidth, static_cast<int>(textRect.bottom),
               FALSE);
    MoveWindow(button, (clientWidth - units.right) / 2, clientHeight - margin - units.bottom,
               units.right, units.bottom, FALSE);

    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    RECT owner = {0, 0, 0, 0};
    HWND const parent = GetWindow(dialog, GW_OWNER);
    if (parent == nullptr || !GetWindowRect(parent, &owner)) {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
    }
    SetWindowPos(dialog, nullptr, (owner.left + owner.right - width) / 2,
                 (owner.top + owner.bottom - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK messageProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/)
{
    switch (message) {
    case WM_INITDIALOG:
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
    DialogBoxIndirectParamW(m_instance, dialog.data(), m_owner, messageProcedure, 0);
}

void dispatchWindowMessage(HWND window, MSG& message)
{
    HWND const root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    if (root != nullptr && root == window) {
        // Enter and Escape press no button: the dialog keys would press the
        // push button that has the focus for Enter.
        const bool key = message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
                         message.message == WM_CHAR;
        if (key && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
            return;
        }
        if (IsDialogMessageW(window, &message)) {
            return;
        }
    } else if (root != nullptr) {
        // The message box, when a tick's pending-events step runs inside
        // it: its keys are its own dialog's (Enter presses OK).
        wchar_t className[16] = {};
        GetClassNameW(root, className, 16);
        if (lstrcmpW(className, L"#32770") == 0 && IsDialogMessageW(root, &message)) {
            return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool WinEventPump::processPendingEvents()
{
    MSG message;
    while (!m_closed && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // For the main loop, which ends on it.
            PostQuitMessage(static_cast<int>(message.wParam));
            m_closed = true;
            break;
        }
        dispatchWindowMessage(m_window, message);
    }
    return !m_closed;
}

void WinLoopTimer::start()
{
    if (!m_running && SetTimer(m_window, m_id, m_intervalMs, nullptr) != 0) {
        m_running = true;
        // The first tick at once, not an interval later: the loop's first
        // piece should sound as soon as a typed note does. The ticks after
        // it keep SetTimer's pace.
        PostMessageW(m_window, WM_TIMER, m_id, 0);
    }
}

void WinLoopTimer::stop()
{
    if (m_running) {
        KillTimer(m_window, m_id);
        m_running = false;
    }
}

} // namespace diapason
