// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The decimal separator of the user's locale, as UTF-8: the one the window
// reads numbers with, which the command line's --a4 takes too. Each platform
// defines it once: from Qt's locale on Linux (platform/qtservices.cpp), from
// the user's Windows locale settings on Windows (win32/userlocale.cpp).

#include <string>

namespace diapason {

std::string userDecimalSeparator();

} // namespace diapason
