# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Faults of the desktop's sound server, made as they happen on a real desktop.

Killed (SIGKILL: a crash, no goodbye to its clients), frozen (SIGSTOP: a hung
server that keeps its sockets open), thawed, and started again at the same
address. The server is the process the program talks to: pulseaudio, or
pipewire-pulse in front of a PipeWire graph that keeps running. The recording
comes from the same server: it ends when the server is killed, pauses while
it is frozen, and a new one starts with a new server.
"""

import os
import signal
import time

from desktop import STOP_TIMEOUT, DesktopError

# A window that keeps answering waits for no more than the piece it is
# playing, the 250 ms a tone may overrun when the server fails under it, and
# the round trip of the question, generous for a loaded machine.
OVERRUN_MS = 250
ROUND_TRIP_MS = 250


def _server(desktop):
    return desktop.child(desktop.sound_process)


def running(desktop):
    server = _server(desktop)
    return server is not None and server.running()


def kill(desktop):
    """Kills the server at once; the recording ends with it."""
    server = _server(desktop)
    if server is None:
        raise DesktopError("no sound server to kill")
    os.kill(server.pid, signal.SIGCONT)  # a frozen one dies as well
    os.kill(server.pid, signal.SIGKILL)
    server.process.wait(STOP_TIMEOUT)
    desktop.forget(server)
    parec = desktop.child("parec")
    if parec is not None:
        desktop.forget(parec)


def freeze(desktop):
    os.kill(_server(desktop).pid, signal.SIGSTOP)


def thaw(desktop):
    server = _server(desktop)
    if server is not None and server.running():
        os.kill(server.pid, signal.SIGCONT)


def start(desktop):
    """A new server at the same address, with a new recording; returns it."""
    desktop.start_sound()
    return desktop.recording


def ensure_running(desktop):
    """Leaves the desktop with a live server, whatever a scenario did to it."""
    thaw(desktop)
    if not running(desktop):
        if _server(desktop) is not None:
            kill(desktop)
        start(desktop)


def longest_wait_for_answers(program, seconds):
    """Asks the window one question after another for `seconds`; returns the
    longest wait for an answer, in milliseconds: the longest the window
    stayed blocked."""
    longest = 0.0
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        asked = time.monotonic()
        program.round_trip()
        longest = max(longest, (time.monotonic() - asked) * 1000.0)
    return longest
