// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wininput.h"

#include <iterator>

namespace diapason {

namespace {

bool isModifierOnly(WPARAM key)
{
    switch (key) {
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return true;
    default:
        return false;
    }
}

// The keys that move a box's caret or its selection, or copy it: they change
// no text.
bool movesCaret(WPARAM key, bool controlDown)
{
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    case 'A':       // select all
    case 'C':       // copy
    case VK_INSERT: // copy; with Shift alone it pastes
        return controlDown;
    default:
        return false;
    }
}

// The characters that Ctrl+A and Ctrl+C are translated to.
constexpr WPARAM kSelectAllCharacter = 0x01;
constexpr WPARAM kCopyCharacter = 0x03;

std::optional<Input> keyInput(UINT message, WPARAM key, InputTarget target, bool controlDown)
{
    if (isModifierOnly(key)) {
        return std::nullopt;
    }
    const bool system = message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
    if (system && (key == VK_F4 || key == VK_SPACE)) {
        // Alt+F4 is a close (WM_CLOSE), Alt+Space the system menu, whose
        // timbre items are a menu's choice (WM_SYSCOMMAND): each is ruled
        // where it arrives.
        return std::nullopt;
    }
    if (key == VK_TAB && !controlDown) {
        return Input::Move;
    }
    const bool release = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (target == InputTarget::Box) {
        // A box's key edits as it goes down; a button's release is its click.
        return release || movesCaret(key, controlDown) ? Input::Move : Input::Edit;
    }
    return Input::Activation;
}

} // namespace

std::optional<InputTarget> inputTargetOf(design::Kind kind)
{
    switch (kind) {
    case design::Kind::TextBox:
        return InputTarget::Box;
    case design::Kind::Label:
        return std::nullopt;
    case design::Kind::PictureButton:
    case design::Kind::ToggleButton:
    case design::Kind::CheckBox:
    case design::Kind::PresetButton:
        return InputTarget::Button;
    }
    return std::nullopt;
}

std::optional<Input> inputOf(UINT message, WPARAM wParam, InputTarget target, bool controlDown)
{
    const bool box = target == InputTarget::Box;
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return keyInput(message, wParam, target, controlDown);
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
        if (box) {
            return wParam == kSelectAllCharacter || wParam == kCopyCharacter ? Input::Move
                                                                             : Input::Edit;
        }
        // A mnemonic presses its control.
        return Input::Activation;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
        if (target == InputTarget::Window) {
            return std::nullopt; // the background
        }
        return box ? Input::Move : Input::Activation;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        if (target == InputTarget::Window) {
            return std::nullopt;
        }
        // A box's own menu pastes; the loudspeaker's and the loop's choose
        // the timbre.
        return box ? Input::Edit : Input::Activation;
    case BM_CLICK:
    case BM_SETCHECK:
    case BM_SETSTATE:
        // Posted by another program.
        return target == InputTarget::Button ? std::optional(Input::Activation) : std::nullopt;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
        return box ? std::optional(Input::Edit) : std::nullopt;
    case WM_COMMAND:
        // A press posted to the window by another program.
        return target == InputTarget::Window ? std::optional(Input::Activation) : std::nullopt;
    default:
        return std::nullopt;
    }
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
        // The message box: its keys are its own dialog's (Enter presses OK).
        wchar_t className[16] = {};
        GetClassNameW(root, className, static_cast<int>(std::size(className)));
        if (lstrcmpW(className, L"#32770") == 0 && IsDialogMessageW(root, &message)) {
            return;
        }
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void WinHeldInput::dispatch(const MSG& message)
{
    MSG copy = message;
    const std::optional<InputTarget> target =
        message.hwnd != nullptr ? m_targetOf(message.hwnd) : std::nullopt;
    std::optional<Input> input;
    if (target) {
        const bool release = message.message == WM_KEYUP || message.message == WM_SYSKEYUP;
        if (!(release && m_keysThrough.erase(message.wParam) > 0)) {
            input = inputOf(message.message, message.wParam, *target, GetKeyState(VK_CONTROL) < 0);
        }
    }
    if (input) {
        Kept kept = {copy, {}};
        GetKeyboardState(kept.keys.data());
        if (!m_logic.takeNow(*input, [window = m_window, kept] { dispatchKept(window, kept); })) {
            return;
        }
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            m_keysThrough.insert(message.wParam);
        }
    }
    dispatchWindowMessage(m_window, copy);
}

void WinHeldInput::dispatchKept(HWND window, Kept kept)
{
    MSG& message = kept.message;
    const bool keyboard = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    if (!keyboard) {
        dispatchWindowMessage(window, message);
        return;
    }
    HWND const focus = GetFocus();
    if (focus != nullptr && (focus == window || IsChild(window, focus))) {
        message.hwnd = focus;
    }
    std::array<BYTE, 256> now = {};
    const bool restore = GetKeyboardState(now.data()) != FALSE;
    SetKeyboardState(kept.keys.data());
    dispatchWindowMessage(window, message);
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        // Its translation posted the characters behind everything else
        // waiting; they are the key's, and what waits after it comes after
        // them.
        MSG character;
        while (PeekMessageW(&character, message.hwnd, WM_CHAR, WM_DEADCHAR, PM_REMOVE) ||
               PeekMessageW(&character, message.hwnd, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
            dispatchWindowMessage(window, character);
        }
    }
    if (restore) {
        SetKeyboardState(now.data());
    }
}

} // namespace diapason
