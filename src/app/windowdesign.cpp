// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowdesign.h"

#include <algorithm>

namespace diapason::design {

const Control* findControl(std::string_view name)
{
    const auto found =
        std::find_if(kControls.begin(), kControls.end(),
                     [name](const Control& control) { return control.name == name; });
    return found == kControls.end() ? nullptr : &*found;
}

} // namespace diapason::design
