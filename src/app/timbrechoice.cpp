// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "timbrechoice.h"

namespace diapason {

std::string_view timbreSetting(Timbre timbre) { return timbre == Timbre::Rich ? "rich" : "sine"; }

std::optional<Timbre> timbreFromSetting(std::string_view setting)
{
    if (setting == "sine")
        return Timbre::Pure;
    if (setting == "rich")
        return Timbre::Rich;
    return std::nullopt;
}

std::optional<Timbre> timbreFromWord(std::string_view word)
{
    if (word == "pur")
        return Timbre::Pure;
    if (word == "riche")
        return Timbre::Rich;
    return timbreFromSetting(word);
}

std::string_view timbreMenuItem(Timbre timbre)
{
    return timbre == Timbre::Rich ? "Son r&iche" : "Son &pur";
}

Timbre timbreInForce(std::optional<Timbre> override, const std::optional<std::string>& stored)
{
    if (override)
        return *override;
    if (stored) {
        if (const auto timbre = timbreFromSetting(*stored))
            return *timbre;
    }
    return Timbre::Pure;
}

TimbreChoice::TimbreChoice(ToneOutput& tone, TimbreStore& store, std::optional<Timbre> override)
    : m_tone(tone), m_store(store), m_current(timbreInForce(override, store.read()))
{
    m_tone.setTimbre(m_current);
}

void TimbreChoice::choose(Timbre timbre)
{
    // A menu item chosen again (its radio already checked) is no new choice:
    // nothing to tell the output, nothing to write.
    if (timbre == m_current)
        return;
    m_current = timbre;
    m_tone.setTimbre(timbre);
    m_store.write(timbreSetting(timbre));
}

} // namespace diapason
