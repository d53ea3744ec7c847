// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The user's timbre between runs, in the registry: the REG_SZ value
// "Timbre" of HKEY_CURRENT_USER\Software\Diapason. It is the only thing the
// program keeps.

#include "timbrechoice.h"

#include <functional>
#include <string_view>

namespace diapason {

class WinTimbreStore final : public TimbreStore
{
public:
    // A value that cannot be written is told to notStored, with the key and
    // why in words, once in the run.
    using NotStored = std::function<void(std::string_view where, std::string_view why)>;

    WinTimbreStore() = default;
    explicit WinTimbreStore(NotStored notStored) : m_notStored(std::move(notStored)) {}

    std::optional<std::string> read() const override;
    void write(std::string_view setting) override;

private:
    NotStored m_notStored;
    bool m_told = false;
};

} // namespace diapason
