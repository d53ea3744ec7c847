// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>
#include <windows.h>

namespace diapason {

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

} // namespace diapason
