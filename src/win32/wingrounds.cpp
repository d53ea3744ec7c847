// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "wingrounds.h"

#include "controlstyles.h"

namespace diapason {

ControlGrounds::ControlGrounds()
{
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        if (design::isColour(design::kControls[i].groundColour)) {
            m_grounds[i] = CreateSolidBrush(toColorRef(design::kControls[i].groundColour));
        }
    }
}

ControlGrounds::~ControlGrounds()
{
    for (HBRUSH brush : m_grounds) {
        if (brush != nullptr) {
            DeleteObject(brush);
        }
    }
    setBackground(nullptr);
}

void ControlGrounds::setBackground(HBITMAP background)
{
    if (m_background != nullptr) {
        DeleteObject(m_background);
        m_background = nullptr;
    }
    if (background != nullptr) {
        m_background = CreatePatternBrush(background);
    }
}

LRESULT ControlGrounds::colour(HWND window, std::size_t index, HDC dc, HWND control,
                               LRESULT system) const
{
    const design::Control& design = design::kControls[index];
    if (design::isColour(design.textColour) || m_grounds[index] != nullptr) {
        // The system's text colour, which the default handling has just set,
        // unless it would not read on the design's own ground (a dark or a
        // high-contrast scheme's light text on the note box's white).
        SetTextColor(dc, toColorRef(design::textColourOf(design, fromColorRef(GetTextColor(dc)))));
    }
    if (design.groundColour == design::kTransparent && m_background != nullptr) {
        SetBkMode(dc, TRANSPARENT);
        // The pattern starts at the window's corner, not the label's.
        RECT place = {0, 0, 0, 0};
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        SetBrushOrgEx(dc, -place.left, -place.top, nullptr);
        return reinterpret_cast<LRESULT>(m_background);
    }
    // A picture button drawn by its owner fills its face itself.
    if (m_grounds[index] != nullptr && design.kind != design::Kind::PictureButton) {
        SetBkColor(dc, toColorRef(design.groundColour));
        return reinterpret_cast<LRESULT>(m_grounds[index]);
    }
    return system;
}

} // namespace diapason
