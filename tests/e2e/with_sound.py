# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs a command (a Windows test under wine-run) with the tests' private
PulseAudio as its sound server (desktop.py, sound_servers.ini), and the
sink's monitor recorded into a file the whole time, which the command reads
as it grows: Wine plays waveOut through PulseAudio.

    /usr/bin/python3 with_sound.py COMMAND [ARGUMENT...]

The command finds in its environment:
  DIAPASON_RECORDING  the recording (raw, in the sink's format), as a Windows path
  DIAPASON_CONTROL    a directory, as a Windows path: a file "freeze" made
                      there stops the server (SIGSTOP), which then answers
                      nothing, and "frozen" appears; removing "freeze" lets it
                      go on, and "frozen" goes.
Everything started here is stopped on the way out, failures included. Exits
with the command's status.
"""

import os
import signal
import subprocess
import sys
import threading

from desktop import Desktop
from run import stop_on_signals


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def answer_freezes(server, control, done):
    """Stops and continues the server as the command asks, until done."""
    freeze = os.path.join(control, "freeze")
    frozen = os.path.join(control, "frozen")
    stopped = False
    while not done.wait(0.005):
        if os.path.exists(freeze) and not stopped:
            os.kill(server.pid, signal.SIGSTOP)
            stopped = True
            open(frozen, "w").close()
        elif not os.path.exists(freeze) and stopped:
            os.kill(server.pid, signal.SIGCONT)
            stopped = False
            os.remove(frozen)
    if stopped:
        os.kill(server.pid, signal.SIGCONT)


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: with_sound.py COMMAND [ARGUMENT...]\n")
        return 2
    stop_on_signals()
    desktop = Desktop(display_server=None, accessibility=False)
    done = threading.Event()
    status = 1
    try:
        recording = os.path.join(desktop.root, "recording.raw")
        control = os.path.join(desktop.root, "control")
        os.makedirs(control)
        desktop.start_sound(record_to=recording)
        freezes = threading.Thread(target=answer_freezes, name="freezes",
                                   args=(desktop.child("pulseaudio").process, control, done))
        freezes.start()
        env = dict(os.environ)
        for name in ("PULSE_SERVER", "PULSE_CLIENTCONFIG", "PULSE_COOKIE"):
            env[name] = desktop.client_environment()[name]
        env.update(DIAPASON_RECORDING=windows_path(recording),
                   DIAPASON_CONTROL=windows_path(control))
        status = subprocess.run(sys.argv[1:], env=env, stdin=subprocess.DEVNULL).returncode
        if status != 0:
            server = desktop.child("pulseaudio").log().splitlines()
            sys.stderr.write("--- sound server log\n%s\n" % "\n".join(server[-40:]))
    finally:
        done.set()
        desktop.stop()
    return status


if __name__ == "__main__":
    sys.exit(main())
