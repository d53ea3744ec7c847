// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The brushes the controls are painted with: the design's ground of each,
// and the window's picture under the labels, which show it through.

#include "windowdesign.h"

#include <array>
#include <windows.h>

namespace diapason {

class ControlGrounds
{
public:
    ControlGrounds();
    ~ControlGrounds();
    ControlGrounds(const ControlGrounds&) = delete;
    ControlGrounds& operator=(const ControlGrounds&) = delete;

    // The picture under the labels, again at each dpi; the brush copies it.
    void setBackground(HBITMAP background);

    // The design's ground of the control at index; nullptr for the system's.
    HBRUSH ground(std::size_t index) const { return m_grounds[index]; }

    // What WM_CTLCOLOR* answers for the control at index in the window,
    // where the system would answer system: the design's text colour, and
    // its ground or the picture from the window's corner.
    LRESULT colour(HWND window, std::size_t index, HDC dc, HWND control, LRESULT system) const;

private:
    std::array<HBRUSH, design::kControls.size()> m_grounds = {};
    HBRUSH m_background = nullptr;
};

} // namespace diapason
