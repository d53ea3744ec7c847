// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "displaylost.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace diapason {

namespace {

DisplayLostExit* g_current = nullptr;
bool g_registered = false;

} // namespace

DisplayLostExit::DisplayLostExit(int status)
    : m_status(status), m_thread(std::this_thread::get_id())
{
    g_current = this;
    // Once for the program: an exit handler cannot be taken back.
    if (!g_registered) {
        g_registered = std::atexit(&DisplayLostExit::atExit) == 0;
    }
}

DisplayLostExit::~DisplayLostExit()
{
    if (g_current == this) {
        g_current = nullptr;
    }
}

void DisplayLostExit::atExit()
{
    const DisplayLostExit* const current = g_current;
    // The program's own end (main returned, the instance gone), or an exit
    // from another thread: its status stands.
    if (current == nullptr || current->m_thread != std::this_thread::get_id()) {
        return;
    }
    // exit() cannot be given another status: the handlers before this one
    // have run, what the C library holds is written out, and the program
    // ends here with its own.
    std::fflush(nullptr);
    _exit(current->m_status);
}

} // namespace diapason
