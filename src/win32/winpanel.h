// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The panel values bound to the window's own controls, with the notification
// rules of core's Panel. Windows raises EN_CHANGE for the program's writes
// of an edit box only as a habit of the control, and BN_CLICKED never for
// BM_SETCHECK: so this binding raises every program-made Change and Click
// itself, and the window ignores what the controls report during the write.

#include "panel.h"

#include <functional>
#include <string>
#include <windows.h>

namespace diapason {

struct PanelControls
{
    HWND note;
    HWND freq;
    HWND flat;
    HWND loop;
    HWND freqCaption;
    HWND noteCaption;
};

struct PanelEvents
{
    std::function<void()> noteChanged;
    std::function<void()> freqChanged;
    std::function<void()> flatClicked;
};

class WinPanel final : public Panel
{
public:
    explicit WinPanel(const PanelControls& controls);

    // Set once the handlers exist; until then a write raises nothing.
    void setEvents(PanelEvents events) { m_events = std::move(events); }

    // While the program writes this control, what it reports is not the user's.
    bool writing(HWND control) const { return m_writing == control; }

    // Whether an edit box's EN_CHANGE comes with a text other than the one
    // it last had: Wine's edit box reports a change for Ctrl+A, which
    // changes nothing, and a Change is a change of the text.
    bool textChanged(HWND box);

    Text noteText() const override;
    void setNoteText(const Text& text) override;
    Text freqText() const override;
    void setFreqText(const Text& text) override;
    std::int16_t flatState() const override;
    void setFlatState(std::int16_t value) override;
    std::int16_t loopState() const override;
    Text freqCaption() const override;
    void setFreqCaption(const Text& text) override;
    void setNoteCaption(const Text& text) override;

private:
    void writeBox(HWND box, const Text& text, const std::function<void()>& changed);
    void writeQuietly(HWND control, const std::wstring& text);

    PanelControls m_controls;
    PanelEvents m_events;
    HWND m_writing = nullptr;
    std::wstring m_noteSeen;
    std::wstring m_freqSeen;
};

// A control's whole window text.
std::wstring windowText(HWND control);

// The caret after a box's last character, as after every text the program
// gives it (the design's opening texts included).
void placeCaretAtEnd(HWND box);

} // namespace diapason
