// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <memory>

namespace diapason {

// The window's application object. With no display to open on (no X11 and
// no Wayland server reachable, or none that the toolkit may use) the toolkit
// would abort the program after a few lines of its own; here the program
// exits instead with noDisplay's status, noDisplay having said why on
// standard error, and the toolkit's lines are not shown. When the
// application opens, whatever the toolkit said meanwhile goes on to the
// handler that was there before, as it would have.
std::unique_ptr<QApplication> openApplication(int& argc, char** argv, int (*noDisplay)());

} // namespace diapason
