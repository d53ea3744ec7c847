// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <windows.h>

namespace diapason {

// A control's name and description as screen readers read them, through
// Windows' own annotation of standard controls (the accessibility
// framework asks this first). An empty name keeps the control's own: the
// caption of a check box or of a button. Nothing happens where the
// annotation service is missing.
void setAccessibleTexts(HWND control, const std::wstring& name, const std::wstring& description);

// Marks the control as a polite live region: when a live-region change is
// raised on it, a screen reader speaks its name once it has finished what it
// is saying. Nothing happens where the annotation service is missing or
// declines it (Wine's does); the change is still raised and the name still
// read.
void markLiveRegion(HWND control);

// The annotation service lives in COM: once per thread, before any window.
void startAccessibleTexts();

} // namespace diapason
