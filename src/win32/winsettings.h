// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The user's timbre between runs, in the registry: the REG_SZ value
// "Timbre" of HKEY_CURRENT_USER\Software\Diapason. It is the only thing the
// program keeps.

#include "timbrechoice.h"

namespace diapason {

class WinTimbreStore final : public TimbreStore
{
public:
    std::optional<std::string> read() const override;
    void write(std::string_view setting) override;
};

} // namespace diapason
