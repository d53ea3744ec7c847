// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "services.h"

#include <cmath>
#include <limits>

namespace diapason {

std::optional<std::int32_t> roundedToInt32(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // nearbyint in the default rounding mode: halves go to the even neighbour.
    const double rounded = std::nearbyint(value);
    if (rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

} // namespace diapason
