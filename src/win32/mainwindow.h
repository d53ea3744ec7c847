// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The Windows front end: MainForm as a native window of the system's own
// controls, built from the design table (app/windowdesign.h) and bound to
// the same Converter and Handlers as the Qt window. The window only builds,
// places and paints its controls and hands each notification to one
// handler; every decision stays in core/ and app/.

#include "notes.h"

#include <array>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace diapason {

class ToneOutput;

// How the tests' probe (tests/win32) finds the window and its controls, as
// a tool that reads windows of other programs does: by the window's class,
// and each control by its id, kFirstControlId plus its place in the Tab
// order of the design table. The ids start past IDOK and IDCANCEL, which
// the dialog keys send for Enter and Escape: neither may press a control.
inline constexpr wchar_t kMainWindowClass[] = L"DiapasonMainForm";
inline constexpr int kFirstControlId = 100;

class MainWindow
{
public:
    MainWindow(HINSTANCE instance, ToneOutput& tone, ReferencePitch reference);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Builds the window, runs Load and shows it centred; false when Windows
    // would not make it.
    bool create(int show);
    // Until the window is closed; the exit status.
    int run();

private:
    struct Logic;
    struct Picture
    {
        HBITMAP bitmap = nullptr;
        SIZE size = {0, 0};
    };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void buildControls();
    void applyDpi(UINT dpi, const RECT* suggested);
    void loadPictures();
    void freePictures();
    int scaled(int pixels) const;
    int indexOf(HWND control) const;
    HWND control(const char* name) const;

    void command(int index, int code, HWND from);
    LRESULT colour(UINT message, HDC dc, HWND from);
    void drawPictureButton(const DRAWITEMSTRUCT& item);
    void paintBackground(HDC dc);
    void tick();

    HINSTANCE m_instance;
    ToneOutput& m_tone;
    ReferencePitch m_reference;
    HWND m_window = nullptr;
    HWND m_tooltip = nullptr;
    std::array<HWND, 16> m_controls = {};
    std::vector<std::wstring> m_tooltipTexts;
    std::vector<HBRUSH> m_grounds; // by control index, nullptr for the system's
    std::array<Picture, 16> m_pictures = {};
    Picture m_background;
    HBRUSH m_backgroundBrush = nullptr;
    HFONT m_font = nullptr;
    UINT m_dpi = 96;
    HWND m_lastFocus = nullptr;
    bool m_ticking = false;
    std::unique_ptr<Logic> m_logic;
};

} // namespace diapason
