// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowclass.h"

#include "mainwindow.h"
#include "resources.h"

namespace diapason {

// Fills one window class record and hands it to RegisterClassExW, so windows of kMainWindowClass
// can be created once this has returned true. Fields not set stay zero: with no background brush
// the default handling erases nothing, and painting the ground is left to the procedure. An icon
// that fails to load leaves a null handle and does not stop the registration.
bool registerMainWindowClass(HINSTANCE instance, WNDPROC procedure)
{
    const auto icon = [instance](int width, int height) {
        return static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON, width, height, 0));
    };
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kMainWindowClass;
    windowClass.hIcon = icon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    windowClass.hIconSm = icon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    return RegisterClassExW(&windowClass) != 0;
}

} // namespace diapason
