// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <thread>

namespace diapason {

// The status of a program whose display went while its window was open.
// When the connection to the X server breaks (the client killed by another
// one, `xdotool windowkill`; the server gone at a logout), Qt 6.4's xcb
// plugin calls exit(1) from the window's thread, the status the program
// gives a refused note. While an instance lives, such an exit ends the
// program with `status` instead, once the exit handlers registered after it
// (the loop's fade-out, ToolkitExitTone) have run: build it before the tone
// output, end it once the event loop has returned.
//
// (Qt's Wayland client, on a compositor gone, calls _exit(1), which runs no
// handler: that end keeps its 1.)
//
// One instance at a time, on the window's thread.
class DisplayLostExit final
{
public:
    explicit DisplayLostExit(int status);
    DisplayLostExit(const DisplayLostExit&) = delete;
    DisplayLostExit& operator=(const DisplayLostExit&) = delete;
    ~DisplayLostExit();

private:
    static void atExit();

    int m_status;
    std::thread::id m_thread;
};

} // namespace diapason
