// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "panel.h"

#include <QString>

namespace diapason {

// Panel texts count code points, QString counts UTF-16 units. A surrogate pair
// becomes one code point and back; a lone surrogate stays the code unit it is,
// so every QString survives the round trip unchanged.
Text toText(const QString& text);
QString toQString(const Text& text);

} // namespace diapason
