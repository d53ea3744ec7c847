// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QIcon>

namespace diapason {

// The program's icon at the sizes desktops ask for, each drawn sharp: for the
// window, its message box and the task bar.
QIcon programIcon();

} // namespace diapason
