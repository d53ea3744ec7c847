// SPDX-FileCopyrightText: 2026 The Diapason developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services.h"

#include <memory>
#include <mutex>
#include <thread>

namespace diapason {

// The window's tone output, ready for the toolkit's own end of the program:
// when its connection to the X server breaks (the client killed by another
// one, `xdotool windowkill` or a window manager's XKillClient; the server
// gone at a logout), the toolkit calls exit(1) from inside its event
// handling, and nothing of the window's own end runs; the loop would stop
// where it stands. Such an exit, from the window's thread, here ends the loop
// and lets its fade-out play as the window's close does: after the piece
// that sounds.
//
// The exit's handler is registered at construction: an exit may come during
// the first piece, since the window's thread never waits for one. The sound
// layer registers no handler of its own and never closes its library, so
// what this handler calls still stands. One instance at a time, made on the
// window's thread; its calls come from the tone output's thread.
class ToolkitExitTone final : public ToneOutput
{
public:
    explicit ToolkitExitTone(std::unique_ptr<ToneOutput> tone);
    ToolkitExitTone(const ToolkitExitTone&) = delete;
    ToolkitExitTone& operator=(const ToolkitExitTone&) = delete;
    ~ToolkitExitTone() override;

    void play(std::int32_t frequencyHz, std::int32_t durationMs) override;
    void playLoopPiece(std::int32_t frequencyHz, std::int32_t durationMs) override;
    void endLoop() override;
    void setTimbre(Timbre timbre) override;

private:
    static void atExit();

    // Held through each call of the output's, which the exit waits for.
    std::mutex m_calling;
    std::unique_ptr<ToneOutput> m_tone;
    std::thread::id m_thread;
};

} // namespace diapason
