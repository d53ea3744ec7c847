# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The programs that bench/ measures and what it does to them: each run
under bench/xwatch, which times its window; keys pressed with xdotool and
stamped as the window receives them; the focus and the pointer; the tone a
press started, found in the desktop's recording. All on one clock
(CLOCK_MONOTONIC). Used by measure.py, which puts the end-to-end tests'
harness (tests/e2e) on the path, and by idle.py.
"""

import os
import signal
import statistics
import subprocess
import threading
import time

from desktop import SAMPLE_RATE as RATE, wait_for

NS = 1_000_000_000
# The bench's own polls: a key press or a tone is seen within 2 ms.
POLL = 0.002


def now():
    return time.monotonic_ns()


def ms(ns):
    return ns / 1e6


def median(values):
    return statistics.median(values) if values else float("nan")


class Processes:
    """Everything this run starts, stopped in reverse order by its own id."""

    def __init__(self):
        self.started = []

    def start(self, argv, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(argv, **kwargs)
        self.started.append(process)
        return process

    def stop(self, process, sig=signal.SIGTERM):
        if process.poll() is None:
            process.send_signal(sig)
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process in self.started:
            self.started.remove(process)

    def stop_all(self):
        for process in reversed(list(self.started)):
            self.stop(process)


def client_env(desktop, display):
    """The programs' environment: the desktop's, on that X display."""
    return desktop.client_environment(DISPLAY=display, QT_QPA_PLATFORM="xcb")


def process_cpu_ns(pid):
    """utime + stime of the process, from /proc/PID/stat: whole clock ticks
    (10 ms), and the same time to the nanosecond, summed over its threads'
    /proc/PID/task/TID/schedstat (the kernel scales utime + stime to it)."""
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    exact = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                exact += int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return ticks * NS // os.sysconf("SC_CLK_TCK"), exact


class Program:
    """One run of a program under xwatch, which times its window."""

    def __init__(self, processes, xwatch, argv, env, log):
        self.processes = processes
        self.watch = processes.start([xwatch, "launch"] + argv, env=env,
                                     stdout=subprocess.PIPE, stderr=log, text=True)
        line = self.watch.stdout.readline()
        if not line:
            self.processes.stop(self.watch)
            raise RuntimeError("xwatch could not time %s (see its log)" % argv[0])
        fields = dict(item.split("=") for item in line.split())
        self.pid = int(fields["pid"])
        self.window = int(fields["window"])
        self.exec_ns = int(fields["exec"])
        self.mapped_ns = int(fields["mapped"])
        self.painted_ns = int(fields["painted"])
        self.cpu_to_paint_ns = int(fields["cpu"])

    def rss_kib(self):
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmRSS for %d" % self.pid)

    def cpu_ns(self):
        return process_cpu_ns(self.pid)

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.watch.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.kill(self.pid, signal.SIGKILL)
        self.processes.stop(self.watch)


def xdotool(env, *args):
    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, check=True,
                   stdout=subprocess.DEVNULL)


def park_pointer(env):
    """Out of both windows' way, so that neither gets hover events."""
    xdotool(env, "mousemove", 1023, 767)


def activate(env, program):
    """Both programs idle as a user leaves them: active, the caret blinking in
    the first box. Without a window manager, focus would follow the pointer."""
    xdotool(env, "windowfocus", "--sync", program.window)


def sleep_until(ns):
    left = ns - now()
    if left > 0:
        time.sleep(left / NS)


class Keys:
    """xdotool presses keys; xwatch says when the window receives each one."""

    def __init__(self, processes, xwatch, window, env, log):
        self.processes = processes
        self.env = env
        self.window = window
        self.watch = processes.start([xwatch, "keys", str(window)], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=log, text=True)
        self.presses, self.releases = [], []
        self.lock = threading.Lock()
        if self.watch.stdout.readline().strip() != "ready":
            raise RuntimeError("xwatch could not watch the keys")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.watch.stdout:
            parts = line.split()
            if parts and parts[0] in ("press", "release"):
                with self.lock:
                    (self.presses if parts[0] == "press" else self.releases).append(int(parts[2]))

    def count(self):
        with self.lock:
            return len(self.presses)

    def press(self, *keys):
        """Presses the keys in turn; the time the window received the last one."""
        before = self.count()
        xdotool(self.env, "key", "--clearmodifiers", *keys)
        # ctrl+a is two presses.
        expected = sum(len(k.split("+")) for k in keys)
        wait_for(lambda: self.count() >= before + expected, 5, "the key presses", POLL)
        with self.lock:
            return self.presses[before + expected - 1]

    def click(self, place):
        xdotool(self.env, "mousemove", "--window", self.window, place[0], place[1], "click", "1")

    def release_after(self, pressed):
        """The time the window received the first key release after `pressed`."""
        def released():
            with self.lock:
                return next((t for t in self.releases if t >= pressed), None)
        return wait_for(released, 5, "the key release", POLL)

    def stop(self):
        self.watch.stdin.close()
        self.processes.stop(self.watch)


def tone_after(recording, pressed, what):
    """The first sample of the tone that a press started, once it has ended.
    From a little before the press: the recording's clock may run up to one
    block early; the tone before ended at least 50 ms before the press."""
    start = recording.sample_at(pressed) - RATE // 100
    first = wait_for(lambda: recording.first_sound(start), 5, what, POLL)
    wait_for(lambda: recording.silence_after(first, RATE // 20), 5, "the end of " + what, POLL)
    return first
