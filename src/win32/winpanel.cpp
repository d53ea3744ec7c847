// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winpanel.h"

#include "wintext.h"

namespace diapason {

std::wstring windowText(HWND control)
{
    const int length = GetWindowTextLengthW(control);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

WinPanel::WinPanel(const PanelControls& controls)
    : m_controls(controls), m_noteSeen(windowText(controls.note)),
      m_freqSeen(windowText(controls.freq))
{
}

bool WinPanel::textChanged(HWND box)
{
    std::wstring* const seen = box == m_controls.note   ? &m_noteSeen
                               : box == m_controls.freq ? &m_freqSeen
                                                        : nullptr;
    if (seen == nullptr) {
        return false;
    }
    std::wstring now = windowText(box);
    if (now == *seen) {
        return false;
    }
    *seen = std::move(now);
    return true;
}

// Where the Qt window keeps it: an edit control puts the caret before the
// first character of a text set from outside, so that what the user types
// next, after the cut of a third character or a conversion's answer, would
// go in front ("C4", End, 5, D gave "DC").
void placeCaretAtEnd(HWND box)
{
    const LRESULT length = GetWindowTextLengthW(box);
    SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(length), length);
}

void WinPanel::writeQuietly(HWND control, const std::wstring& text)
{
    HWND const before = m_writing;
    m_writing = control;
    SetWindowTextW(control, text.c_str());
    m_writing = before;
}

void WinPanel::writeBox(HWND box, const Text& text, const std::function<void()>& changed)
{
    // A write of the text the box holds is the window's logic's to leave out.
    writeQuietly(box, toWide(text));
    placeCaretAtEnd(box);
    textChanged(box);
    if (changed) {
        changed();
    }
}

Text WinPanel::noteText() const { return fromWide(windowText(m_controls.note)); }

void WinPanel::setNoteText(const Text& text)
{
    writeBox(m_controls.note, text, m_events.noteChanged);
}

Text WinPanel::freqText() const { return fromWide(windowText(m_controls.freq)); }

void WinPanel::setFreqText(const Text& text)
{
    writeBox(m_controls.freq, text, m_events.freqChanged);
}

std::int16_t WinPanel::flatState() const
{
    return SendMessageW(m_controls.flat, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

void WinPanel::setFlatState(std::int16_t value)
{
    const std::int16_t wanted = value == 1 ? 1 : 0;
    if (flatState() == wanted) {
        return;
    }
    HWND const before = m_writing;
    m_writing = m_controls.flat;
    SendMessageW(m_controls.flat, BM_SETCHECK, wanted == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    m_writing = before;
    if (m_events.flatClicked) {
        m_events.flatClicked();
    }
}

std::int16_t WinPanel::loopState() const
{
    return SendMessageW(m_controls.loop, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

Text WinPanel::freqCaption() const { return fromWide(windowText(m_controls.freqCaption)); }

void WinPanel::setFreqCaption(const Text& text)
{
    writeQuietly(m_controls.freqCaption, toWide(text));
}

void WinPanel::setNoteCaption(const Text& text)
{
    writeQuietly(m_controls.noteCaption, toWide(text));
}

} // namespace diapason
