// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The Windows front end: MainForm as a native window of the system's own
// controls, built from the design table (app/windowdesign.h) and bound to
// the same window's logic as the Qt window (app/formlogic.h). The window
// builds, places and paints its controls and hands each notification to
// that logic as the design's event of the control; what the events do, what
// the controls open with and what a close does are the logic's. The parts
// of the window have files of their own: the class (windowclass), the
// controls' classes and styles (controlstyles), their brushes (wingrounds),
// the pictures and the owner-drawn faces (winpictures); this one dispatches.

#include "notes.h"
#include "windowdesign.h"
#include "wingrounds.h"
#include "winpictures.h"
#include "wintimbremenu.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace diapason {

enum class FormEvent;
class ReportingToneOutput;
class TimbreChoice;
class WindowCalls;

// How the tests' probe (tests/win32) finds the window and its controls, as
// a tool that reads windows of other programs does: by the window's class,
// and each control by its id, kFirstControlId plus its place in the Tab
// order of the design table. The ids start past IDOK and IDCANCEL, which
// the dialog keys send for Enter and Escape: neither may press a control.
inline constexpr wchar_t kMainWindowClass[] = L"DiapasonMainForm";
inline constexpr int kFirstControlId = 100;
// The live region through which the results are told (winannouncer.h): no
// control of the design's, so outside their ids.
inline constexpr int kLiveRegionId = kFirstControlId - 1;

class MainWindow
{
public:
    // The tone's reports come to the window through `calls`, which the
    // window attaches to itself.
    MainWindow(HINSTANCE instance, ReportingToneOutput& tone, WindowCalls& calls,
               ReferencePitch reference);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Builds the window, runs Load and shows it centred, or cascaded from
    // the newest main window open (windowplacing.h); false when Windows
    // would not make it.
    bool create(int show);
    // Until the window is closed; the exit status.
    int run();
    // Before create(): the timbre's menus, on the system menu and on the
    // controls that sound (wintimbremenu.h), choose through `choice`.
    void useTimbreChoice(TimbreChoice& choice) { m_timbre = &choice; }

private:
    struct Logic;
    using Controls = std::array<HWND, design::kControls.size()>;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void buildControls();
    void addTooltip(HWND child, std::string_view text);
    void applyDpi(UINT dpi, const RECT* suggested);
    void loadPictures();
    void freePictures();
    int scaled(int pixels) const;
    int indexOf(HWND control) const;
    HWND control(std::string_view name) const;
    // One of the controls that the design gives the timbre menu.
    bool carriesTimbreMenu(HWND control) const;

    // A control's WM_COMMAND: `id` its control id.
    void command(int id, int code, HWND from);
    // A menu's choice, taken now or in its turn.
    InTurn inTurn();
    void forward(HWND control, FormEvent event);
    LRESULT colour(UINT message, HDC dc, HWND from);
    // The messages whose handling takes more than a line, each once.
    bool timer(WPARAM id);
    void drawItem(const DRAWITEMSTRUCT& item);
    std::optional<LRESULT> customDraw(const NMHDR& header);
    void activate(WPARAM state);
    // False while the close waits for the tone that sounds.
    bool closeAsked();
    void destroyed();

    HINSTANCE m_instance;
    ReportingToneOutput& m_tone;
    WindowCalls& m_calls;
    ReferencePitch m_reference;
    HWND m_window = nullptr;
    HWND m_tooltip = nullptr;
    Controls m_controls = {};
    std::vector<std::wstring> m_tooltipTexts;
    std::array<Picture, design::kControls.size()> m_pictures = {};
    // A toggle's picture pressed in; none for the other controls.
    std::array<Picture, design::kControls.size()> m_pressedPictures = {};
    Picture m_background;
    ControlGrounds m_grounds;
    HFONT m_font = nullptr;
    UINT m_dpi = 96;
    HWND m_lastFocus = nullptr;
    TimbreChoice* m_timbre = nullptr;
    std::unique_ptr<Logic> m_logic;
};

} // namespace diapason
