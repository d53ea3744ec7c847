// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindow.h"

#include "accessiblenames.h"
#include "converter.h"
#include "handlers.h"
#include "resources.h"
#include "windowdesign.h"
#include "winpanel.h"
#include "winservices.h"
#include "wintext.h"

#include <commctrl.h>
#include <uxtheme.h>

namespace diapason {

namespace {

using design::Kind;

const wchar_t* const kClassName = kMainWindowClass;
constexpr UINT_PTR kTimerId = 1;
constexpr int kFirstId = kFirstControlId;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
// The window's default dialog font: what a dialog template asks for.
const wchar_t kDialogFont[] = L"MS Shell Dlg";
constexpr int kDialogFontPoints = 8;
// Below this dpi the pictures drawn for 96 dpi are used, above it those for 192.
constexpr UINT kDoubleFrom = 144;

std::size_t indexOfName(std::string_view name)
{
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        if (design::kControls[i].name == name) {
            return i;
        }
    }
    return design::kControls.size();
}

COLORREF toColorRef(std::uint32_t rgb)
{
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool isColour(std::uint32_t value)
{
    return value != design::kSystemColour && value != design::kTransparent;
}

// The resource name of a picture drawn at a scale (1 or 2): "arrow-right"
// is PICTURE_ARROW_RIGHT_2 at 192 dpi.
std::wstring pictureResource(std::string_view base, int scale)
{
    std::wstring name = L"PICTURE_";
    for (const char c : base) {
        name.push_back(c == '-' ? L'_'
                                : static_cast<wchar_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    name += L"_" + std::to_wstring(scale);
    return name;
}

SIZE bitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    GetObjectW(bitmap, sizeof info, &info);
    return {info.bmWidth, info.bmHeight};
}

// The picture at the window's dpi: drawn for 96 or 192 dpi, and stretched
// only at other dpi.
HBITMAP loadPicture(HINSTANCE instance, std::string_view base, UINT dpi, SIZE& size)
{
    const int scale = dpi >= kDoubleFrom ? 2 : 1;
    auto* source = static_cast<HBITMAP>(LoadImageW(instance, pictureResource(base, scale).c_str(),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (source == nullptr) {
        size = {0, 0};
        return nullptr;
    }
    const SIZE drawn = bitmapSize(source);
    const SIZE wanted = {MulDiv(drawn.cx, static_cast<int>(dpi), 96 * scale),
                         MulDiv(drawn.cy, static_cast<int>(dpi), 96 * scale)};
    if (wanted.cx == drawn.cx && wanted.cy == drawn.cy) {
        size = drawn;
        return source;
    }
    HDC const screen = GetDC(nullptr);
    HDC const from = CreateCompatibleDC(screen);
    HDC const to = CreateCompatibleDC(screen);
    HBITMAP const stretched = CreateCompatibleBitmap(screen, wanted.cx, wanted.cy);
    HGDIOBJ const oldFrom = SelectObject(from, source);
    HGDIOBJ const oldTo = SelectObject(to, stretched);
    SetStretchBltMode(to, HALFTONE);
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, wanted.cx, wanted.cy, from, 0, 0, drawn.cx, drawn.cy, SRCCOPY);
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    DeleteObject(source);
    size = wanted;
    return stretched;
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
               (isColour(control.groundColour) ? BS_OWNERDRAW : BS_PUSHBUTTON | BS_BITMAP);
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

} // namespace

struct MainWindow::Logic
{
    Logic(HINSTANCE instance, HWND window, const PanelControls& controls, ToneOutput& tone,
          ReferencePitch reference)
        : panel(controls), messages(instance, window), pump(window),
          timer(window, kTimerId, static_cast<UINT>(design::kTimerIntervalMs)),
          converter(panel, tone, numbers, messages, reference),
          handlers(converter, panel, tone, pump, timer)
    {
    }

    WinPanel panel;
    WinNumbers numbers;
    WinMessageBox messages;
    WinEventPump pump;
    WinLoopTimer timer;
    Converter converter;
    Handlers handlers;
};

MainWindow::MainWindow(HINSTANCE instance, ToneOutput& tone, ReferencePitch reference)
    : m_instance(instance), m_tone(tone), m_reference(reference)
{
}

MainWindow::~MainWindow()
{
    if (m_window != nullptr && IsWindow(m_window)) {
        DestroyWindow(m_window);
    }
    freePictures();
    for (HBRUSH brush : m_grounds) {
        if (brush != nullptr) {
            DeleteObject(brush);
        }
    }
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
}

bool MainWindow::create(int show)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::procedure;
    windowClass.hInstance = m_instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                      GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(m_instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (RegisterClassExW(&windowClass) == 0) {
        return false;
    }
    const std::wstring title = toWide(windowTitle(m_reference));
    m_window = CreateWindowExW(kWindowExStyle, kClassName, title.c_str(), kWindowStyle,
                               CW_USEDEFAULT, CW_USEDEFAULT, design::kClientWidth,
                               design::kClientHeight, nullptr, nullptr, m_instance, this);
    if (m_window == nullptr) {
        return false;
    }
    m_dpi = GetDpiForWindow(m_window);
    if (m_dpi == 0) {
        m_dpi = 96;
    }

    // The design texts go in before anything is bound, and the guard is off
    // until Load in any case: building the window converts nothing.
    buildControls();
    const auto control = [this](const char* name) { return this->control(name); };
    // The note box's A4 at the reference, before the panel takes the box.
    SetWindowTextW(control("txtFreq"), toWide(startFrequency(m_reference)).c_str());
    m_logic = std::make_unique<Logic>(m_instance, m_window,
                                      PanelControls{control("txtNote"), control("txtFreq"),
                                                    control("chkBemol"), control("chkboucle"),
                                                    control("labelFreq"), control("labelNote")},
                                      m_tone, m_reference);
    Handlers& handlers = m_logic->handlers;
    m_logic->panel.setEvents({[&handlers] { handlers.txtNote_Change(); },
                              [&handlers] { handlers.txtFreq_Change(); },
                              [&handlers] { handlers.chkBemol_Click(); }});
    applyDpi(m_dpi, nullptr);
    handlers.Form_Load();

    ShowWindow(m_window, show);
    UpdateWindow(m_window);
    m_lastFocus = control("txtNote");
    SetFocus(m_lastFocus);
    return true;
}

int MainWindow::run()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        dispatchWindowMessage(m_window, message);
    }
    return static_cast<int>(message.wParam);
}

HWND MainWindow::control(const char* name) const
{
    const std::size_t index = indexOfName(name);
    return index < m_controls.size() ? m_controls[index] : nullptr;
}

int MainWindow::indexOf(HWND from) const
{
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        if (m_controls[i] == from && from != nullptr) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int MainWindow::scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(m_dpi), 96); }

void MainWindow::buildControls()
{
    m_grounds.assign(design::kControls.size(), nullptr);
    m_tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, m_instance, nullptr);
    m_tooltipTexts.reserve(design::kControls.size());
    bool firstPreset = true;
    // Created in Tab order: the dialog keys follow the order of creation.
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        const design::Control& design = design::kControls[i];
        const bool preset = design.kind == Kind::PresetButton;
        // A picture button's text is never drawn; it is its name for a screen
        // reader, as a caption is a check box's.
        const std::wstring text =
            wideFromUtf8(design.kind == Kind::PictureButton || design.kind == Kind::ToggleButton
                             ? design.accessibleName
                             : design.text);
        HWND const child = CreateWindowExW(
            design.kind == Kind::TextBox ? WS_EX_CLIENTEDGE : 0, controlClass(design.kind),
            text.c_str(), controlStyle(design, preset && firstPreset), design.place.left,
            design.place.top, design.place.width, design.place.height, m_window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + static_cast<int>(i))),
            m_instance, nullptr);
        m_controls[i] = child;
        if (preset) {
            firstPreset = false;
        }
        if (design.kind == Kind::TextBox) {
            SendMessageW(child, EM_SETLIMITTEXT, 0, 0); // no limit of its own
        }
        if (design.kind == Kind::CheckBox) {
            // The theme draws a check box's caption in its own colour; the
            // design's pale yellow on blue needs the classic drawing.
            SetWindowTheme(child, L"", L"");
        }
        if (isColour(design.groundColour)) {
            m_grounds[i] = CreateSolidBrush(toColorRef(design.groundColour));
        }
        if (!design.tooltip.empty() && m_tooltip != nullptr) {
            m_tooltipTexts.push_back(wideFromUtf8(design.tooltip));
            TTTOOLINFOW tool = {};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = m_window;
            tool.uId = reinterpret_cast<UINT_PTR>(child);
            tool.lpszText = m_tooltipTexts.back().data();
            SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
        setAccessibleTexts(child,
                           design.kind == Kind::PictureButton ||
                                   design.kind == Kind::ToggleButton || design.kind == Kind::TextBox
                               ? wideFromUtf8(design.accessibleName)
                               : std::wstring(),
                           wideFromUtf8(design.tooltip));
    }
    // Labels are drawn on the picture, beneath every other control where
    // they overlap (labelNote's last row lies under the note box). They take
    // no focus, so the Tab order is the same.
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        if (design::kControls[i].kind == Kind::Label) {
            SetWindowPos(m_controls[i], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}

void MainWindow::freePictures()
{
    for (Picture& picture : m_pictures) {
        if (picture.bitmap != nullptr) {
            DeleteObject(picture.bitmap);
        }
        picture = {};
    }
    if (m_background.bitmap != nullptr) {
        DeleteObject(m_background.bitmap);
        m_background = {};
    }
    if (m_backgroundBrush != nullptr) {
        DeleteObject(m_backgroundBrush);
        m_backgroundBrush = nullptr;
    }
}

void MainWindow::loadPictures()
{
    freePictures();
    m_background.bitmap =
        loadPicture(m_instance, design::kBackgroundPicture, m_dpi, m_background.size);
    // The labels' ground: the background itself, aligned under each label.
    if (m_background.bitmap != nullptr) {
        m_backgroundBrush = CreatePatternBrush(m_background.bitmap);
    }
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        const design::Control& design = design::kControls[i];
        if (design.picture.empty()) {
            continue;
        }
        m_pictures[i].bitmap = loadPicture(m_instance, design.picture, m_dpi, m_pictures[i].size);
        if (!isColour(design.groundColour)) {
            SendMessageW(m_controls[i], BM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(m_pictures[i].bitmap));
        }
    }
}

void MainWindow::applyDpi(UINT dpi, const RECT* suggested)
{
    m_dpi = dpi;
    HFONT const oldFont = m_font;
    m_font =
        CreateFontW(-MulDiv(kDialogFontPoints, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL,
                    FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kDialogFont);
    loadPictures();
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        const design::Rect& place = design::kControls[i].place;
        SendMessageW(m_controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        SetWindowPos(m_controls[i], nullptr, scaled(place.left), scaled(place.top),
                     scaled(place.width), scaled(place.height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_tooltip != nullptr) {
        SendMessageW(m_tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    }
    if (oldFont != nullptr) {
        DeleteObject(oldFont);
    }

    RECT frame = {0, 0, scaled(design::kClientWidth), scaled(design::kClientHeight)};
    AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int left = 0;
    int top = 0;
    if (suggested != nullptr) {
        left = suggested->left;
        top = suggested->top;
    } else {
        // Centred on the screen it opens on.
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
        const RECT& area = monitor.rcWork;
        left = area.left + (area.right - area.left - width) / 2;
        top = area.top + (area.bottom - area.top - height) / 2;
    }
    SetWindowPos(m_window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_window, nullptr, TRUE);
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<MainWindow*>(create->lpCreateParams)->m_window = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int index = LOWORD(wParam) - kFirstId;
        if (index >= 0 && index < static_cast<int>(m_controls.size()) && m_logic) {
            command(index, HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        }
        return 0; // IDOK and IDCANCEL (Enter, Escape) press nothing
    }
    case WM_TIMER:
        if (wParam == kTimerId) {
            // A tick posted by the timer's start may come after its stop.
            if (m_logic && m_logic->timer.running()) {
                tick();
            }
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        return colour(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
        drawPictureButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_ERASEBKGND:
        paintBackground(reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_DPICHANGED:
        applyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ACTIVATE:
        // As a dialog does: the focus comes back to the control that had it.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND const focus = GetFocus();
            if (focus != nullptr && IsChild(m_window, focus)) {
                m_lastFocus = focus;
            }
        } else if (m_lastFocus != nullptr) {
            SetFocus(m_lastFocus);
        }
        return 0;
    case WM_CLOSE:
        // It comes between two pieces, the window's thread being held by
        // each: what the last one carries on with fades out now, not once
        // the window and everything after it is torn down.
        m_tone.endLoop();
        break;
    case WM_DESTROY:
        if (m_logic) {
            m_logic->pump.setClosed();
            m_logic->timer.stop();
        }
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void MainWindow::command(int index, int code, HWND from)
{
    Handlers& handlers = m_logic->handlers;
    const design::Control& design = design::kControls[static_cast<std::size_t>(index)];
    const std::string_view name = design.name;
    if (design.kind == Kind::TextBox) {
        // A write of the program's raises its Change itself, inside the write.
        if (code != EN_CHANGE || m_logic->panel.writing(from) ||
            !m_logic->panel.textChanged(from)) {
            return;
        }
        if (name == "txtNote") {
            handlers.txtNote_Change();
        } else {
            handlers.txtFreq_Change();
        }
        return;
    }
    if (code != BN_CLICKED) {
        return;
    }
    if (name == "cmdNoteToFreq") {
        handlers.cmdNoteToFreq_Click();
    } else if (name == "cmdFreqToNote") {
        handlers.cmdFreqToNote_Click();
    } else if (name == "cmdBeep") {
        handlers.cmdBeep_Click();
    } else if (name == "chkBemol") {
        if (!m_logic->panel.writing(from)) {
            handlers.chkBemol_Click();
        }
    } else if (name == "chkboucle") {
        handlers.loopToggled();
    } else if (design.kind == Kind::PresetButton) {
        handlers.optNote_Click(static_cast<std::int16_t>(name.back() - '0'));
    }
}

void MainWindow::tick()
{
    // Windows makes a WM_TIMER whenever the queue is empty and the interval
    // has passed, the pending-events step of a tick included: a tick never
    // starts inside another one.
    if (m_ticking || !m_logic) {
        return;
    }
    m_ticking = true;
    m_logic->handlers.Timer1_Timer();
    m_ticking = false;
}

LRESULT MainWindow::colour(UINT message, HDC dc, HWND from)
{
    const int index = indexOf(from);
    if (index < 0) {
        return DefWindowProcW(m_window, message, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(from));
    }
    const design::Control& design = design::kControls[static_cast<std::size_t>(index)];
    const LRESULT system = DefWindowProcW(m_window, message, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(from));
    if (isColour(design.textColour)) {
        SetTextColor(dc, toColorRef(design.textColour));
    }
    if (design.groundColour == design::kTransparent && m_backgroundBrush != nullptr) {
        SetBkMode(dc, TRANSPARENT);
        // The pattern starts at the window's corner, not the label's.
        RECT place = {0, 0, 0, 0};
        GetWindowRect(from, &place);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&place), 2);
        SetBrushOrgEx(dc, -place.left, -place.top, nullptr);
        return reinterpret_cast<LRESULT>(m_backgroundBrush);
    }
    if (HBRUSH ground = m_grounds[static_cast<std::size_t>(index)];
        ground != nullptr && design.kind != Kind::PictureButton) {
        SetBkColor(dc, toColorRef(design.groundColour));
        return reinterpret_cast<LRESULT>(ground);
    }
    return system;
}

void MainWindow::drawPictureButton(const DRAWITEMSTRUCT& item)
{
    const int index = indexOf(item.hwndItem);
    if (index < 0) {
        return;
    }
    const std::size_t at = static_cast<std::size_t>(index);
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    RECT face = item.rcItem;
    DrawFrameControl(item.hDC, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    const int edge = scaled(2);
    InflateRect(&face, -edge, -edge);
    if (m_grounds[at] != nullptr) {
        FillRect(item.hDC, &face, m_grounds[at]);
    }
    const Picture& picture = m_pictures[at];
    if (picture.bitmap != nullptr) {
        // Centred, cut at the face's edges; pushed in, it moves as a caption does.
        const int shift = pushed ? scaled(1) : 0;
        const int left = face.left + (face.right - face.left - picture.size.cx) / 2 + shift;
        const int top = face.top + (face.bottom - face.top - picture.size.cy) / 2 + shift;
        HDC const source = CreateCompatibleDC(item.hDC);
        HGDIOBJ const old = SelectObject(source, picture.bitmap);
        const int saved = SaveDC(item.hDC);
        IntersectClipRect(item.hDC, face.left, face.top, face.right, face.bottom);
        BitBlt(item.hDC, left, top, picture.size.cx, picture.size.cy, source, 0, 0, SRCCOPY);
        RestoreDC(item.hDC, saved);
        SelectObject(source, old);
        DeleteDC(source);
    }
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -edge - 1, -edge - 1);
        DrawFocusRect(item.hDC, &focus);
    }
}

void MainWindow::paintBackground(HDC dc)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(m_window, &client);
    // Beyond the picture, when the window is made larger than it.
    const int saved = SaveDC(dc);
    if (m_background.bitmap != nullptr) {
        ExcludeClipRect(dc, 0, 0, m_background.size.cx, m_background.size.cy);
    }
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    RestoreDC(dc, saved);
    if (m_background.bitmap == nullptr) {
        return;
    }
    HDC const source = CreateCompatibleDC(dc);
    HGDIOBJ const old = SelectObject(source, m_background.bitmap);
    BitBlt(dc, 0, 0, m_background.size.cx, m_background.size.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace diapason
