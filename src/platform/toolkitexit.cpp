// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "toolkitexit.h"

#include <cstdlib>
#include <utility>

namespace diapason {

namespace {

ToolkitExitTone* g_current = nullptr;
bool g_registered = false;

} // namespace

ToolkitExitTone::ToolkitExitTone(std::unique_ptr<ToneOutput> tone)
    : m_tone(std::move(tone)), m_thread(std::this_thread::get_id())
{
    g_current = this;
    // Once for the program: an exit handler cannot be taken back. The sound
    // layer registers none, and its library is never closed.
    if (!g_registered) {
        g_registered = std::atexit(&ToolkitExitTone::atExit) == 0;
    }
}

ToolkitExitTone::~ToolkitExitTone()
{
    if (g_current == this) {
        g_current = nullptr;
    }
}

void ToolkitExitTone::play(std::int32_t frequencyHz, std::int32_t durationMs)
{
    {
        const std::lock_guard calling(m_calling);
        if (m_tone) {
            m_tone->play(frequencyHz, durationMs);
        }
    }
}

void ToolkitExitTone::playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs)
{
    {
        const std::lock_guard calling(m_calling);
        if (m_tone) {
            m_tone->playLoopPiece(frequencyHz, durationMs);
        }
    }
}

void ToolkitExitTone::endLoop()
{
    const std::lock_guard calling(m_calling);
    if (m_tone) {
        m_tone->endLoop();
    }
}

void ToolkitExitTone::setTimbre(Timbre timbre)
{
    const std::lock_guard calling(m_calling);
    if (m_tone) {
        m_tone->setTimbre(timbre);
    }
}

void ToolkitExitTone::atExit()
{
    ToolkitExitTone* const current = std::exchange(g_current, nullptr);
    // From another thread, the window's may be anywhere: the program then
    // ends as it would have.
    if (current == nullptr || current->m_thread != std::this_thread::get_id() || !current->m_tone) {
        return;
    }
    // After the piece that sounds, as a close: the output's calls are made
    // on a thread of its own, which the exit leaves running until the end.
    const std::lock_guard calling(current->m_calling);
    current->m_tone->endLoop();
    // Its end lets the fade-out play, within its own bounded wait.
    current->m_tone.reset();
}

} // namespace diapason
