// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "boxlimit.h"

#include "windowdesign.h"

#include <commctrl.h>
#include <string>
#include <string_view>

namespace diapason {

namespace {

// Sets the typing limit once, then subclasses the box so that a longer WM_SETTEXT is passed down
// as a shortened copy, until WM_NCDESTROY takes the subclass off.
constexpr UINT_PTR kLimitSubclass = 2;

LRESULT CALLBACK limitProcedure(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                UINT_PTR /*id*/, DWORD_PTR /*data*/)
{
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(box, &limitProcedure, kLimitSubclass);
    } else if (message == WM_SETTEXT && lParam != 0) {
        const std::wstring_view text(reinterpret_cast<const wchar_t*>(lParam));
        auto kept = static_cast<std::size_t>(design::kBoxMaxLength);
        if (text.size() > kept) {
            // With a limit of 10, say, text[9] is the last unit kept. If that is a high surrogate,
            // its partner at text[10] would be cut off, so only 9 units stay.
            if (IS_HIGH_SURROGATE(text[kept - 1])) {
                --kept;
            }
            const std::wstring cut(text.substr(0, kept));
            return DefSubclassProc(box, message, wParam, reinterpret_cast<LPARAM>(cut.c_str()));
        }
    }
    return DefSubclassProc(box, message, wParam, lParam);
}

} // namespace

void limitBoxText(HWND box)
{
    SendMessageW(box, EM_SETLIMITTEXT, design::kBoxMaxLength, 0);
    SetWindowSubclass(box, &limitProcedure, kLimitSubclass, 0);
}

} // namespace diapason
