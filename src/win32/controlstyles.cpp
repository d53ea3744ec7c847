// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "controlstyles.h"

#include "wintext.h"

namespace diapason {

using design::Kind;

// The dialog keys' own arrows within a group (IsDialogMessage).
static_assert(design::kPresetArrows == design::PresetArrows::GroupOrder);

COLORREF toColorRef(std::uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::uint32_t fromColorRef(COLORREF colour)
{
    return (std::uint32_t{GetRValue(colour)} << 16) | (std::uint32_t{GetGValue(colour)} << 8) |
           std::uint32_t{GetBValue(colour)};
}

DWORD controlStyle(const design::Control& control, bool firstPreset)
{
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    const DWORD align = control.align == design::Align::Centre ? 1u : 0u;
    switch (control.kind) {
    case Kind::TextBox:
        return style | WS_TABSTOP | ES_AUTOHSCROLL | (align ? ES_CENTER : ES_LEFT);
    case Kind::Label:
        return style | SS_NOPREFIX | (align ? SS_CENTER : SS_LEFT);
    case Kind::PictureButton:
        // The face is the design's colour, which only a button drawn by its
        // owner can show; the cmdBeep face is the system's.
        return style | WS_TABSTOP |
               (design::isColour(control.groundColour) ? BS_OWNERDRAW : BS_PUSHBUTTON | BS_BITMAP);
    case Kind::ToggleButton:
        return style | WS_TABSTOP | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP;
    case Kind::CheckBox:
        return style | WS_TABSTOP | BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER;
    case Kind::PresetButton:
        // One group, one Tab stop: the arrows move within it.
        return style | BS_AUTORADIOBUTTON | BS_PUSHLIKE | BS_CENTER |
               (firstPreset ? WS_GROUP | WS_TABSTOP : 0);
    }
    return style;
}

const wchar_t* controlClass(Kind kind)
{
    switch (kind) {
    case Kind::TextBox:
        return L"EDIT";
    case Kind::Label:
        return L"STATIC";
    default:
        return L"BUTTON";
    }
}

DWORD controlExStyle(const design::Control& control)
{
    return control.kind == Kind::TextBox ? WS_EX_CLIENTEDGE : 0;
}

std::wstring creationText(const design::Control& control)
{
    return wideFromUtf8(control.kind == Kind::PictureButton || control.kind == Kind::ToggleButton
                            ? control.accessibleName
                            : control.text);
}

} // namespace diapason
