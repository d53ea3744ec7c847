// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The window's input, handed to the window's logic as the message loop takes
// it, before a control has it: dispatched at once, or kept while a tone
// sounds and dispatched after it, in the order it came (FormLogic::takeNow
// decides). Messages that other programs send are answered at once; what
// they do to a control reaches the logic as the control's event, which the
// logic holds itself during a tone.

#include "formlogic.h"

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <windows.h>

namespace diapason {

// What a message is for, among the window's own.
enum class InputTarget { Box, Button, Window };

// What a control of that kind takes input as; nothing for a label, which
// takes none.
std::optional<InputTarget> inputTargetOf(design::Kind kind);

// What a message for one of the window's controls would do; nothing for what
// may go on whatever sounds (a modifier alone, the pointer's moves, the
// system menu's keys, painting, a question). A key's release in a box only
// follows its press; on a button it is the click. `controlDown`: Ctrl is
// held.
std::optional<Input> inputOf(UINT message, WPARAM wParam, InputTarget target, bool controlDown);

// What the main message loop and a kept message's later dispatch both do
// with one message: the dialog keys (Tab, arrows, Space) first.
void dispatchWindowMessage(HWND window, MSG& message);

class WinHeldInput
{
public:
    // `targetOf` says which of the window's controls a message is for, if
    // any; the window's logic decides when it is dispatched.
    WinHeldInput(FormLogic& logic, HWND window,
                 std::function<std::optional<InputTarget>(HWND)> targetOf)
        : m_logic(logic), m_window(window), m_targetOf(std::move(targetOf))
    {
    }

    // The loop's next message, dispatched now or kept for later.
    void dispatch(const MSG& message);

private:
    // A message kept with the keyboard's state it came with.
    struct Kept
    {
        MSG message;
        std::array<BYTE, 256> keys;
    };

    // A kept message, now in its turn. A key goes to the control that has
    // the focus now (a click kept before it may have moved it), translated
    // with the keys held when it came (Ctrl, Shift), and with its characters
    // before anything kept after it.
    static void dispatchKept(HWND window, Kept kept);

    FormLogic& m_logic;
    HWND m_window;
    std::function<std::optional<InputTarget>(HWND)> m_targetOf;
    // Keys whose press went through: their release follows it.
    std::set<WPARAM> m_keysThrough;
};

} // namespace diapason
