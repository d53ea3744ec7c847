// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindow.h"

#include "accessiblenames.h"
#include "boxlimit.h"
#include "controlstyles.h"
#include "formlogic.h"
#include "settlingannouncer.h"
#include "winannouncer.h"
#include "windowcalls.h"
#include "windowclass.h"
#include "windowdesign.h"
#include "windowplacing.h"
#include "wininput.h"
#include "winlooptimer.h"
#include "winmessagebox.h"
#include "winnumbers.h"
#include "winpanel.h"
#include "wintext.h"
#include "wintimbremenu.h"

#include <commctrl.h>
#include <uxtheme.h>

namespace diapason {

namespace {

using design::Kind;

// Builds the main window from the design table and turns its messages into calls on the form's
// logic. create() makes the window and its controls, binds Logic to them, scales everything to the
// screen, and only then loads the form and shows it; run() pumps messages until WM_QUIT. A message
// reaches handle() through procedure(), which finds the object in the window's user data. The
// index in the design table is the shared key: the handles, the pictures and the grounds use it,
// and a control's id is that index plus kFirstId.
constexpr UINT_PTR kTimerId = 1;
// Timer ids share one space within a window, and timer() tells the two apart by this number alone,
// so they must differ.
constexpr UINT_PTR kSettleTimerId = 2;
// The next call posted to the window (WindowCalls), to be run now.
constexpr UINT kRunCall = WM_APP + 1;
constexpr int kFirstId = kFirstControlId;
// Creation and AdjustWindowRectExForDpi() in applyDpi() must use the same styles, or the client
// area comes out at another size than the design's.
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;
// The window's default dialog font: what a dialog template asks for.
const wchar_t kDialogFont[] = L"MS Shell Dlg";
constexpr int kDialogFontPoints = 8;

} // namespace

// Made in create() once the controls exist. Until then m_logic is null, and messages that arrive
// while the window is being built find it so; that is why the handlers test it.
struct MainWindow::Logic
{
    Logic(HINSTANCE instance, HWND window, const PanelControls& controls, ReportingToneOutput& tone,
          ReferencePitch reference, std::function<std::optional<InputTarget>(HWND)> targetOf)
        : panel(controls), messages(instance, window),
          timer(window, kTimerId, static_cast<UINT>(design::kTimerIntervalMs)),
          announcer(instance, window),
          settle(window, kSettleTimerId, static_cast<UINT>(SettlingAnnouncer::kSettle.count())),
          settling(announcer, settle), form(panel, tone, numbers, messages, timer, reference),
          held(form, window, std::move(targetOf))
    {
        form.announceTo(settling);
    }

    // Members are constructed in this order and destroyed in reverse, so each must stay below
    // those it is built from: settling below announcer and settle, form below panel, numbers,
    // messages and timer, held below form. As settling stands above form, it also outlives the
    // form that announces to it.
    WinPanel panel;
    WinNumbers numbers;
    WinMessageBox messages;
    WinLoopTimer timer;
    WinAnnouncer announcer;
    WinSettleTimer settle;
    SettlingAnnouncer settling;
    FormLogic form;
    WinHeldInput held;
};

MainWindow::MainWindow(HINSTANCE instance, ReportingToneOutput& tone, WindowCalls& calls,
                       ReferencePitch reference)
    : m_instance(instance), m_tone(tone), m_calls(calls), m_reference(reference)
{
}

// DestroyWindow sends WM_DESTROY back into destroyed(), which uses m_logic, so it runs here while
// the members are still whole. After an ordinary close the window is already gone but m_window
// keeps its old handle, hence IsWindow. Pictures and font go last, when no control can draw with
// them.
MainWindow::~MainWindow()
{
    if (m_window != nullptr && IsWindow(m_window)) {
        DestroyWindow(m_window);
    }
    freePictures();
    if (m_font != nullptr) {
        DeleteObject(m_font);
    }
}

bool MainWindow::create(int show)
{
    if (!registerMainWindowClass(m_instance, &MainWindow::procedure)) {
        return false;
    }
    const std::wstring title = toWide(windowTitle(m_reference));
    // The last argument hands this object to procedure() in WM_NCCREATE. The size is provisional:
    // it is the client size passed as the outer size, and applyDpi() sets the real one with the
    // frame added.
    m_window = CreateWindowExW(kWindowExStyle, kMainWindowClass, title.c_str(), kWindowStyle,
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
    const PanelControls panel = {control("txtNote"),   control("txtFreq"),   control("chkBemol"),
                                 control("chkboucle"), control("labelFreq"), control("labelNote")};
    m_logic = std::make_unique<Logic>(
        m_instance, m_window, panel, m_tone, m_reference,
        [this](HWND to) -> std::optional<InputTarget> {
            if (to == m_window) {
                return InputTarget::Window;
            }
            const int index = indexOf(to);
            if (index < 0) {
                return std::nullopt; // the tooltip, or a window of its own
            }
            return inputTargetOf(design::kControls[static_cast<std::size_t>(index)].kind);
        });
    // The reports of the tones asked for until now (none) and from now on.
    m_calls.attach(m_window, kRunCall);
    // The panel raises the Change and Click of the program's writes itself.
    const auto forwarded = [this](HWND from, FormEvent event) {
        return [this, from, event] { forward(from, event); };
    };
    m_logic->panel.setEvents({forwarded(panel.note, FormEvent::Change),
                              forwarded(panel.freq, FormEvent::Change),
                              forwarded(panel.flat, FormEvent::Click)});
    // Must follow buildControls(), as it gives each control its font and place. The null rectangle
    // makes it ask openingPlace() for the window's position.
    applyDpi(m_dpi, nullptr);
    if (m_timbre != nullptr) {
        addTimbreToSystemMenu(m_window, *m_timbre);
    }
    // kWindowStyle has no WS_VISIBLE, so the window is still hidden here and first appears with
    // its loaded contents.
    m_logic->form.load();

    ShowWindow(m_window, show);
    UpdateWindow(m_window);
    // Remembered before any deactivation has recorded a control, so that activate() already has
    // one to give the focus to.
    m_lastFocus = control("txtNote");
    SetFocus(m_lastFocus);
    return true;
}

int MainWindow::run()
{
    MSG message;
    // GetMessageW returns 0 for WM_QUIT but -1 for an error, so a plain test for non-zero would
    // loop on a failure.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (m_logic) {
            m_logic->held.dispatch(message);
        } else {
            dispatchWindowMessage(m_window, message);
        }
    }
    // For WM_QUIT this is the value given to PostQuitMessage, which is 0 when it comes from
    // destroyed().
    return static_cast<int>(message.wParam);
}

// Relies on findControl() returning a pointer into kControls itself: an entry two past the start
// gives index 2, and so m_controls[2]. An unknown name gives null.
HWND MainWindow::control(std::string_view name) const
{
    const design::Control* const found = design::findControl(name);
    return found != nullptr ? m_controls[static_cast<std::size_t>(found - design::kControls.data())]
                            : nullptr;
}

bool MainWindow::carriesTimbreMenu(HWND from) const
{
    const int at = indexOf(from);
    return at >= 0 &&
           design::carriesTimbreMenu(design::kControls[static_cast<std::size_t>(at)].name);
}

int MainWindow::indexOf(HWND from) const
{
    for (std::size_t i = 0; i < m_controls.size(); ++i) {
        // A control that could not be created leaves a null in m_controls; without the second test
        // a null handle would match it.
        if (m_controls[i] == from && from != nullptr) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// MulDiv rounds to the nearest whole number: 15 pixels at 120 DPI are 18.75 and become 19, and at
// 96 DPI nothing changes.
int MainWindow::scaled(int pixels) const { return MulDiv(pixels, static_cast<int>(m_dpi), 96); }

void MainWindow::buildControls()
{
    // Made before the controls, because the loop below registers each tooltip text with it. If it
    // fails, addTooltip() does nothing and the window works without tips.
    m_tooltip =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, m_instance, nullptr);
    // Room for one text per control keeps the vector from growing. A reallocation would move the
    // strings, and the lpszText pointers already handed out in addTooltip() could point at freed
    // memory.
    m_tooltipTexts.reserve(design::kControls.size());
    bool firstPreset = true;
    // Created in Tab order: the dialog keys follow the order of creation.
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        const design::Control& design = design::kControls[i];
        const bool preset = design.kind == Kind::PresetButton;
        // The place is still in unscaled design pixels; applyDpi() moves the control later. For a
        // child window the menu argument carries the control id, which command() turns back into
        // i.
        HWND const child = CreateWindowExW(
            controlExStyle(design), controlClass(design.kind), creationText(design).c_str(),
            controlStyle(design, preset && firstPreset), design.place.left, design.place.top,
            design.place.width, design.place.height, m_window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + static_cast<int>(i))),
            m_instance, nullptr);
        // Until this assignment indexOf() gives -1 for the child, so what it sends the window
        // during its own creation gets the default treatment.
        m_controls[i] = child;
        if (preset) {
            firstPreset = false;
        }
        if (design.kind == Kind::TextBox) {
            limitBoxText(child);
            placeCaretAtEnd(child);
        }
        if (design.kind == Kind::CheckBox) {
            // The theme draws a check box's caption in its own colour; the
            // design's pale yellow on blue needs the classic drawing.
            SetWindowTheme(child, L"", L"");
        }
        if (!design.tooltip.empty()) {
            addTooltip(child, design.tooltip);
        }
        setAccessibleTexts(child, wideFromUtf8(givenAccessibleName(design)),
                           wideFromUtf8(design.tooltip));
    }
    // They take no focus, so the Tab order is the same.
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        if (liesBeneath(design::kControls[i])) {
            SetWindowPos(m_controls[i], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
}

void MainWindow::addTooltip(HWND child, std::string_view text)
{
    if (m_tooltip == nullptr) {
        return;
    }
    m_tooltipTexts.push_back(wideFromUtf8(text));
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    // TTF_IDISHWND says that uId is a window handle, so the whole control is the tip's area.
    // TTF_SUBCLASS lets the tooltip watch the control's mouse messages, so none need relaying.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_window;
    tool.uId = reinterpret_cast<UINT_PTR>(child);
    tool.lpszText = m_tooltipTexts.back().data();
    SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void MainWindow::freePictures()
{
    for (Picture& picture : m_pictures) {
        freePicture(picture);
    }
    for (Picture& picture : m_pressedPictures) {
        freePicture(picture);
    }
    freePicture(m_background);
}

void MainWindow::loadPictures()
{
    // The bitmaps are made for one DPI, so a change of DPI replaces them all. On the first call
    // every picture is still empty.
    freePictures();
    m_background = loadPicture(m_instance, design::kBackgroundPicture, m_dpi);
    m_grounds.setBackground(m_background.bitmap);
    for (std::size_t i = 0; i < design::kControls.size(); ++i) {
        const design::Control& design = design::kControls[i];
        if (design.picture.empty()) {
            continue;
        }
        m_pictures[i] = loadPicture(m_instance, design.picture, m_dpi);
        if (const std::string pressed = design::pressedPictureOf(design); !pressed.empty()) {
            m_pressedPictures[i] = loadPicture(m_instance, pressed, m_dpi);
        }
        // A picture button on a coloured ground is owner-drawn, and drawItem() paints its picture
        // from m_pictures. The others have BS_BITMAP and must be handed the bitmap.
        if (!design::isColour(design.groundColour)) {
            SendMessageW(m_controls[i], BM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(m_pictures[i].bitmap));
        }
    }
}

void MainWindow::applyDpi(UINT dpi, const RECT* suggested)
{
    // Set first, since scaled() and loadPictures() below read m_dpi.
    m_dpi = dpi;
    HFONT const oldFont = m_font;
    // A negative height asks for the height of the characters without internal leading. 8 points
    // at 96 DPI give 8 * 96 / 72 = 10.67, rounded to 11; at 144 DPI they give 16.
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
    // A control does not own the font set by WM_SETFONT, so the old one is deleted only after
    // every control and the tooltip have the new one.
    if (oldFont != nullptr) {
        DeleteObject(oldFont);
    }

    RECT frame = {0, 0, scaled(design::kClientWidth), scaled(design::kClientHeight)};
    // Grows the client rectangle outwards, so left and top turn negative. With side borders of 8,
    // a client width of 400 becomes -8 to 408, hence a width of 416.
    AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    int left = 0;
    int top = 0;
    // Only the corner of the suggested rectangle is used; the size stays the one computed from the
    // design, so that the scaled controls fit the client area.
    if (suggested != nullptr) {
        left = suggested->left;
        top = suggested->top;
    } else {
        const POINT place = openingPlace(m_window, width, height, dpi);
        left = place.x;
        top = place.y;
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
        // handle() passes m_window to DefWindowProcW, and it runs before CreateWindowExW has
        // returned the handle to create(), so it is set here.
        static_cast<MainWindow*>(create->lpCreateParams)->m_window = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no object is stored
    // yet.
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

// A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcW at
// the end.
LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kRunCall:
        m_calls.runOne();
        return 0;
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        if (timer(wParam)) {
            return 0;
        }
        break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        return colour(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM:
        drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_NOTIFY:
        if (const auto drawn = customDraw(*reinterpret_cast<const NMHDR*>(lParam))) {
            return *drawn;
        }
        break;
    case WM_ERASEBKGND:
        paintBackground(m_window, reinterpret_cast<HDC>(wParam), m_background);
        // Non-zero says that the background is erased, so the system does not fill it again.
        return 1;
    case WM_SYSCOMMAND:
        if (m_timbre != nullptr && timbreSystemCommand(m_window, wParam, *m_timbre, inTurn())) {
            return 0;
        }
        break;
    case WM_CONTEXTMENU: {
        // A control's own WM_CONTEXTMENU comes here, by the right button
        // or the keyboard; only the two that sound have the menu.
        HWND const from = reinterpret_cast<HWND>(wParam);
        if (m_timbre != nullptr && carriesTimbreMenu(from)) {
            showTimbreMenu(m_window, from, lParam, *m_timbre, inTurn());
            return 0;
        }
        break;
    }
    case WM_DPICHANGED:
        applyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ACTIVATE:
        // Not passed on to DefWindowProcW, which would give the focus to the window itself rather
        // than to the remembered control.
        activate(wParam);
        return 0;
    case WM_CLOSE:
        // Returning 0 keeps the window open. Once the close is allowed, DefWindowProcW answers
        // WM_CLOSE by destroying the window, which leads to destroyed().
        if (!closeAsked()) {
            return 0;
        }
        break;
    case WM_DESTROY:
        destroyed();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

void MainWindow::drawItem(const DRAWITEMSTRUCT& item)
{
    const int index = indexOf(item.hwndItem);
    if (index >= 0) {
        const auto at = static_cast<std::size_t>(index);
        drawPictureButton(item, m_pictures[at], m_grounds.ground(at), m_dpi);
    }
}

bool MainWindow::timer(WPARAM id)
{
    if (id == kTimerId) {
        if (m_logic) {
            m_logic->form.timerTick();
        }
        return true;
    }
    if (id == kSettleTimerId) {
        // A window timer repeats until it is killed. Killing it before the call makes it fire
        // once, and leaves alone a new wait that settled() may start.
        KillTimer(m_window, kSettleTimerId);
        if (m_logic) {
            m_logic->settling.settled();
        }
        return true;
    }
    return false;
}

// A preset's chosen string and a toggle pressed in are drawn over the
// button's own face; nothing when the default drawing is to go on.
std::optional<LRESULT> MainWindow::customDraw(const NMHDR& header)
{
    const int index = indexOf(header.hwndFrom);
    if (header.code != NM_CUSTOMDRAW || index < 0) {
        return std::nullopt;
    }
    const auto at = static_cast<std::size_t>(index);
    // The cast holds only because the code was checked above: other notifications carry a
    // different structure behind the same header.
    const auto& draw = reinterpret_cast<const NMCUSTOMDRAW&>(header);
    const bool focused = (draw.uItemState & CDIS_FOCUS) != 0;
    // Only at the stage before painting can CDRF_SKIPDEFAULT stop the button's whole default
    // drawing.
    if (draw.dwDrawStage != CDDS_PREPAINT) {
        return std::nullopt;
    }
    if (design::kControls[at].kind == Kind::PresetButton) {
        return drawChosenString(header.hwndFrom, draw.hdc, draw.rc, focused, m_dpi)
                   ? CDRF_SKIPDEFAULT
                   : CDRF_DODEFAULT;
    }
    if (design::kControls[at].kind == Kind::ToggleButton) {
        return drawPressedToggle(header.hwndFrom, draw.hdc, draw.rc, focused, m_pressedPictures[at],
                                 m_dpi)
                   ? CDRF_SKIPDEFAULT
                   : CDRF_DODEFAULT;
    }
    return std::nullopt;
}

void MainWindow::activate(WPARAM state)
{
    // As a dialog does: the focus comes back to the control that had it.
    if (LOWORD(state) == WA_INACTIVE) {
        HWND const focus = GetFocus();
        // When the focus is nowhere or outside this window's controls, the control recorded
        // earlier is kept.
        if (focus != nullptr && IsChild(m_window, focus)) {
            m_lastFocus = focus;
        }
    } else if (m_lastFocus != nullptr && GetActiveWindow() == m_window) {
        SetFocus(m_lastFocus);
    }
}

bool MainWindow::closeAsked()
{
    if (!m_logic) {
        return true;
    }
    // After the tone that sounds: the loop then ends at its piece's end.
    if (!m_logic->form.closesNow([window = m_window] {
            if (IsWindow(window)) {
                SendMessageW(window, WM_CLOSE, 0, 0);
            }
        })) {
        return false;
    }
    // On this path close() runs twice, here and in destroyed(), so it must bear a second call. The
    // one in destroyed() serves a window destroyed without WM_CLOSE, as by the destructor.
    m_logic->form.close();
    return true;
}

void MainWindow::destroyed()
{
    forgetOpening(m_window);
    // Detached while the handle is still valid, as the calls were attached to this window in
    // create().
    m_calls.detach();
    if (m_logic) {
        m_logic->form.close();
    }
    PostQuitMessage(0);
}

void MainWindow::command(int id, int code, HWND from)
{
    // Id 103 gives index 3. IDOK is 1 and gives -99, and the live region's id, 99, gives -1, so
    // both fall out in the range test.
    const int index = id - kFirstId;
    // IDOK and IDCANCEL (Enter, Escape) press nothing.
    if (index < 0 || index >= static_cast<int>(m_controls.size()) || !m_logic) {
        return;
    }
    // What a control reports while the panel writes it is the program's
    // write, whose Change or Click the panel raises itself.
    if (m_logic->panel.writing(from)) {
        return;
    }
    const design::Control& design = design::kControls[static_cast<std::size_t>(index)];
    if (design.kind == Kind::TextBox) {
        if (code == EN_CHANGE && m_logic->panel.textChanged(from)) {
            forward(from, FormEvent::Change);
        }
    } else if (code == BN_CLICKED) {
        // BN_CLICKED has the same value, 0, as a label's STN_CLICKED, but labels are created
        // without SS_NOTIFY and so send no clicks.
        forward(from, FormEvent::Click);
    }
}

// The returned function runs the choice at once when takeNow() says so; otherwise the form has
// been given it and nothing runs here. It holds this, so it must not outlive the window object,
// and without m_logic the choice is dropped.
InTurn MainWindow::inTurn()
{
    return [this](std::function<void()> choose) {
        if (m_logic && m_logic->form.takeNow(Input::MenuChoice, choose)) {
            choose();
        }
    };
}

// Both routes meet here: the user's notifications from command(), and the program's own writes
// through the events given to the panel in create(). The form knows a control by its design name,
// not its handle.
void MainWindow::forward(HWND control, FormEvent event)
{
    const int index = indexOf(control);
    if (index >= 0 && m_logic) {
        m_logic->form.raise(design::kControls[static_cast<std::size_t>(index)].name, event);
    }
}

LRESULT MainWindow::colour(UINT message, HDC dc, HWND from)
{
    // Asked first because the default handling sets the system's colours in the device context;
    // called afterwards, it would overwrite those of m_grounds. Its brush is also the answer for a
    // window that is not in the table.
    const LRESULT system = DefWindowProcW(m_window, message, reinterpret_cast<WPARAM>(dc),
                                          reinterpret_cast<LPARAM>(from));
    const int index = indexOf(from);
    if (index < 0) {
        return system;
    }
    return m_grounds.colour(m_window, static_cast<std::size_t>(index), dc, from, system);
}

} // namespace diapason
