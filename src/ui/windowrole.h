// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace diapason {

// Gives MainForm the accessible role of a window (AT-SPI "frame"), named by
// its title: screen readers announce a window's title from its frame when it
// takes the focus, and a plain QWidget, even a top-level one, is a mere
// "filler" to them. Once per program; MainForm does it.
void installWindowRole();

} // namespace diapason
