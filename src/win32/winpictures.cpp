// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "winpictures.h"

#include "controlstyles.h"
#include "windowdesign.h"

#include <iterator>
#include <string>

namespace diapason {

namespace {

// Below this dpi the pictures drawn for 96 dpi are used, above it those for 192.
constexpr UINT kDoubleFrom = 144;

// The resource name of a picture drawn at a scale (1 or 2): "arrow-right"
// is PICTURE_ARROW_RIGHT_2 at 192 dpi.
std::wstring pictureResource(std::string_view base, int scale)
{
    std::wstring name = L"PICTURE_";
    for (const char c : base) {
        // Only a to z are raised, by plain arithmetic that no locale can alter; digits pass
        // through unchanged.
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

} // namespace

// The caller owns the bitmap that comes back and gives it up through freePicture. A resource that
// does not load yields an empty Picture, which the drawing functions below accept.
Picture loadPicture(HINSTANCE instance, std::string_view base, UINT dpi)
{
    const int scale = dpi >= kDoubleFrom ? 2 : 1;
    auto* source = static_cast<HBITMAP>(LoadImageW(instance, pictureResource(base, scale).c_str(),
                                                   IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (source == nullptr) {
        return {};
    }
    const SIZE drawn = bitmapSize(source);
    // The resource was drawn for 96 * scale dpi, so that is the divisor: 40 pixels at 120 dpi
    // become 40 * 120 / 96 = 50, and 80 pixels of a double picture at 144 dpi become 80 * 144 /
    // 192 = 60. At exactly 96 or 192 dpi nothing changes and the loaded bitmap is returned as it
    // is.
    const SIZE wanted = {MulDiv(drawn.cx, static_cast<int>(dpi), 96 * scale),
                         MulDiv(drawn.cy, static_cast<int>(dpi), 96 * scale)};
    if (wanted.cx == drawn.cx && wanted.cy == drawn.cy) {
        return {source, drawn};
    }
    HDC const screen = GetDC(nullptr);
    HDC const from = CreateCompatibleDC(screen);
    HDC const to = CreateCompatibleDC(screen);
    // Made from the screen's DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would lose the colours.
    HBITMAP const stretched = CreateCompatibleBitmap(screen, wanted.cx, wanted.cy);
    HGDIOBJ const oldFrom = SelectObject(from, source);
    HGDIOBJ const oldTo = SelectObject(to, stretched);
    SetStretchBltMode(to, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the brush may
    // be misaligned.
    SetBrushOrgEx(to, 0, 0, nullptr);
    StretchBlt(to, 0, 0, wanted.cx, wanted.cy, from, 0, 0, drawn.cx, drawn.cy, SRCCOPY);
    // Both bitmaps must leave their DCs first: one still selected cannot be deleted, and the
    // stretched one has to be free for the caller to select later.
    SelectObject(from, oldFrom);
    SelectObject(to, oldTo);
    DeleteDC(from);
    DeleteDC(to);
    ReleaseDC(nullptr, screen);
    DeleteObject(source);
    return {stretched, wanted};
}

// Emptying the struct makes a second call harmless and keeps later drawing from using a deleted
// handle.
void freePicture(Picture& picture)
{
    if (picture.bitmap != nullptr) {
        DeleteObject(picture.bitmap);
    }
    picture = {};
}

namespace {

// The picture centred on the face, moved by shift, cut at the face's edges.
void drawPictureIn(HDC dc, const RECT& face, const Picture& picture, int shift)
{
    if (picture.bitmap == nullptr) {
        return;
    }
    // A 30-pixel picture on a 40-pixel face starts 5 pixels in, or 6 with a shift of 1. A 50-pixel
    // one starts at -5, and the clip below cuts the overhang.
    const int left = face.left + (face.right - face.left - picture.size.cx) / 2 + shift;
    const int top = face.top + (face.bottom - face.top - picture.size.cy) / 2 + shift;
    HDC const source = CreateCompatibleDC(dc);
    HGDIOBJ const old = SelectObject(source, picture.bitmap);
    // The clip is set on the caller's DC, so it is undone before returning; otherwise the focus
    // rectangle and later drawing would be confined to the face.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, face.left, face.top, face.right, face.bottom);
    BitBlt(dc, left, top, picture.size.cx, picture.size.cy, source, 0, 0, SRCCOPY);
    RestoreDC(dc, saved);
    SelectObject(source, old);
    DeleteDC(source);
}

bool focusShownOn(HWND button)
{
    return (SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

} // namespace

// Paints in layers, each over the last: frame, ground, picture, focus rectangle. With a null
// ground the frame's own face stays visible around the picture.
void drawPictureButton(const DRAWITEMSTRUCT& item, const Picture& picture, HBRUSH ground, UINT dpi)
{
    const auto scaled = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    RECT face = item.rcItem;
    DrawFrameControl(item.hDC, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    // The frame's thickness follows the dpi: 2 pixels at 96, 3 at 144, 4 at 192.
    const int edge = scaled(2);
    InflateRect(&face, -edge, -edge);
    if (ground != nullptr) {
        FillRect(item.hDC, &face, ground);
    }
    // Pushed in, the picture moves as a caption does.
    drawPictureIn(item.hDC, face, picture, pushed ? scaled(1) : 0);
    if ((item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0) {
        RECT focus = item.rcItem;
        InflateRect(&focus, -edge - 1, -edge - 1);
        // DrawFocusRect inverts pixels, so it comes last and once; a second call on the same
        // rectangle would erase it.
        DrawFocusRect(item.hDC, &focus);
    }
}

namespace {

int scaledTo(UINT dpi, int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

// A pushed button's frame drawn over `place`; returns the face inside it.
RECT pushedFace(HDC dc, RECT place, UINT dpi)
{
    RECT face = place;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED);
    const int edge = scaledTo(dpi, 2);
    InflateRect(&face, -edge, -edge);
    return face;
}

// The focus rectangle inside a pushed button's frame, when the button shows it.
void drawFocusInside(HWND button, HDC dc, RECT place, bool focused, UINT dpi)
{
    if (focused && focusShownOn(button)) {
        RECT focus = place;
        const int edge = scaledTo(dpi, 2);
        InflateRect(&focus, -edge - 1, -edge - 1);
        DrawFocusRect(dc, &focus);
    }
}

} // namespace

// False means that the button is not checked and nothing was drawn, which leaves the painting to
// the caller.
bool drawChosenString(HWND button, HDC dc, RECT place, bool focused, UINT dpi)
{
    if (SendMessageW(button, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        return false;
    }
    const RECT face = pushedFace(dc, place, dpi);
    // The system colours are read at each paint, so a changed colour scheme shows at the next one.
    const design::Colours colours = design::chosenStringColours(
        fromColorRef(GetSysColor(COLOR_BTNFACE)), fromColorRef(GetSysColor(COLOR_BTNTEXT)),
        fromColorRef(GetSysColor(COLOR_HIGHLIGHT)), fromColorRef(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    HBRUSH const ground = CreateSolidBrush(toColorRef(colours.ground));
    FillRect(dc, &face, ground);
    DeleteObject(ground);

    wchar_t letter[8] = {};
    const int length = GetWindowTextW(button, letter, static_cast<int>(std::size(letter)));
    HGDIOBJ const oldFont =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, toColorRef(colours.text));
    // Pushed in, the caption moves as a pushed button's does.
    RECT caption = place;
    OffsetRect(&caption, scaledTo(dpi, 1), scaledTo(dpi, 1));
    DrawTextW(dc, letter, length, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The DC belongs to the caller, so its text colour, background mode and font are put back.
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    drawFocusInside(button, dc, place, focused, dpi);
    return true;
}

// Follows drawChosenString's convention, but also returns false for a checked button when there is
// no pressed picture.
bool drawPressedToggle(HWND button, HDC dc, RECT place, bool focused, const Picture& pressed,
                       UINT dpi)
{
    if (pressed.bitmap == nullptr || SendMessageW(button, BM_GETCHECK, 0, 0) != BST_CHECKED) {
        return false;
    }
    const RECT face = pushedFace(dc, place, dpi);
    // A system colour brush is owned by Windows and is not deleted, unlike the one created in
    // drawChosenString.
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    drawPictureIn(dc, face, pressed, scaledTo(dpi, 1));
    drawFocusInside(button, dc, place, focused, dpi);
    return true;
}

void paintBackground(HWND window, HDC dc, const Picture& background)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    // Beyond the picture, when the window is made larger than it.
    const int saved = SaveDC(dc);
    if (background.bitmap != nullptr) {
        // Keeping the fill off the picture's area means no pixel is painted twice, which would
        // flicker. With a 500 by 400 client and a 450 by 350 picture, only the 50-pixel strips at
        // the right and bottom are filled.
        ExcludeClipRect(dc, 0, 0, background.size.cx, background.size.cy);
    }
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    // The exclusion has to end here, or it would clip away the whole picture copied below.
    RestoreDC(dc, saved);
    if (background.bitmap == nullptr) {
        return;
    }
    HDC const source = CreateCompatibleDC(dc);
    HGDIOBJ const old = SelectObject(source, background.bitmap);
    BitBlt(dc, 0, 0, background.size.cx, background.size.cy, source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
}

} // namespace diapason
