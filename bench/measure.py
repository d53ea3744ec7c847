# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Measures the window against the bare Qt baseline; run by bench/run.

Every figure is taken from outside the programs, on one clock
(CLOCK_MONOTONIC): X events seen by bench/xwatch, /proc, and the recording of
the null sink's monitor. How each one is taken is told in README.md
("Performance") and where it is measured below.
"""

import argparse
import array
import os
import signal
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import idle

RATE = 48000  # the null sink, the recording and the tone share it: nothing resamples
NS = 1_000_000_000
SINK = "bench"

# Client-area places of the window's controls (its design, in pixels).
CHKBOUCLE = (148, 56)
TXTFREQ = (128, 25)


def now():
    return time.monotonic_ns()


def ms(ns):
    return ns / 1e6


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for " + what)
        time.sleep(0.002)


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


class Servers:
    """A private Xvfb per display asked for, one PulseAudio with a null sink
    and one session bus, all in a temporary directory, none of the user's."""

    def __init__(self, processes, work):
        self.processes = processes
        self.work = work
        self.runtime = os.path.join(work, "run")
        for sub in ("run", "home", "config", "cache", "state"):
            os.makedirs(os.path.join(work, sub), mode=0o700)
        self.pulse_socket = os.path.join(self.runtime, "native")
        self.bus = None
        self.bus_process = None

    def xvfb(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "ab")
        self.processes.start(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=log, stderr=log)
        os.close(write_end)
        # Xvfb writes its display number once it takes clients.
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start (see xvfb.log)")
        return ":" + number

    def session_bus(self):
        # Qt asks the session bus for the accessibility bus at start, as on a
        # desktop; without one, libdbus would launch a bus of its own.
        if shutil.which("dbus-daemon") is None:
            return
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.bus_process = self.processes.start(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address,
             "--print-address"],
            stdout=subprocess.PIPE, stderr=open(os.path.join(self.work, "dbus.log"), "ab"),
            env=self.base_env())
        if not self.bus_process.stdout.readline():
            raise RuntimeError("dbus-daemon did not start (see dbus.log)")
        self.bus = address

    def pulseaudio(self):
        env = self.base_env()
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.work, "no-bus")
        env["DBUS_SYSTEM_BUS_ADDRESS"] = env["DBUS_SESSION_BUS_ADDRESS"]
        # As root this is only a warning outside --system.
        self.processes.start(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm",
             "--use-pid-file=no", "--system=no", "--high-priority=no", "--realtime=no",
             "--no-cpu-limit", "--log-target=stderr",
             "-L", "module-null-sink sink_name=%s rate=%d channels=1 format=s16le norewinds=1"
             % (SINK, RATE),
             "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.pulse_socket],
            env=env, stdout=subprocess.DEVNULL,
            stderr=open(os.path.join(self.work, "pulseaudio.log"), "ab"))

        def answers():
            return os.path.exists(self.pulse_socket) and subprocess.run(
                ["pactl", "info"], env=self.client_env(None), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, timeout=5).returncode == 0
        wait_for(answers, 15, "pulseaudio (see pulseaudio.log)")

    def base_env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("QT_", "DBUS_", "PULSE_", "WAYLAND", "XDG_"))}
        env.update({
            "LANG": "C.UTF-8",
            "HOME": os.path.join(self.work, "home"),
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_STATE_HOME": os.path.join(self.work, "state"),
        })
        env.pop("DISPLAY", None)
        return env

    def client_env(self, display):
        env = self.base_env()
        env["PULSE_SERVER"] = "unix:" + self.pulse_socket
        env["QT_QPA_PLATFORM"] = "xcb"
        if display is not None:
            env["DISPLAY"] = display
        if self.bus is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env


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
        """utime + stime of the process, from /proc/PID/stat: whole clock ticks
        (10 ms), and the same time to the nanosecond, summed over its threads'
        /proc/PID/task/TID/schedstat (the kernel scales utime + stime to it)."""
        with open("/proc/%d/stat" % self.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        exact = 0
        for task in os.listdir("/proc/%d/task" % self.pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (self.pid, task)) as schedstat:
                    exact += int(schedstat.read().split()[0])
            except (FileNotFoundError, ProcessLookupError):
                pass
        return ticks * NS // os.sysconf("SC_CLK_TCK"), exact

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


class Recording:
    """parec on the null sink's monitor, each read stamped as it arrives.

    The sink is kept running by this recording, so its samples follow the
    clock without a break: sample n was mixed at t0 + n / RATE. t0 is the
    smallest (arrival - samples before the end of that read) over the whole
    recording: the read that came soonest after its samples were mixed bounds
    every other one. The null sink mixes ahead of its clock by up to one
    block, so a time from t0 may come before its sample's mixing by that much
    (about 2 ms here: the block follows the 2 ms this recording asks for).
    The arrival of the read that brought a sample is the upper bound.
    """

    def __init__(self, processes, env, log):
        self.processes = processes
        self.process = processes.start(
            ["parec", "--device=%s.monitor" % SINK, "--raw", "--format=s16le",
             "--rate=%d" % RATE, "--channels=1", "--latency-msec=2"],
            env=env, stdout=subprocess.PIPE, stderr=log, bufsize=0)
        self.data = bytearray()
        self.lock = threading.Lock()
        self.t0 = None
        self.arrivals = []  # (frames received so far, arrival), one per read
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            chunk = os.read(fd, 1 << 16)
            arrival = now()
            if not chunk:
                return
            with self.lock:
                self.data += chunk
                frames = len(self.data) // 2
                self.arrivals.append((frames, arrival))
                offset = arrival - frames * NS // RATE
                if self.t0 is None or offset < self.t0:
                    self.t0 = offset

    def frames(self):
        with self.lock:
            return len(self.data) // 2

    def frame_at(self, ns):
        with self.lock:
            return (ns - self.t0) * RATE // NS

    def time_of(self, frame):
        with self.lock:
            return self.t0 + frame * NS // RATE

    def arrival_of(self, frame):
        with self.lock:
            low, high = 0, len(self.arrivals)
            while low < high:
                middle = (low + high) // 2
                if self.arrivals[middle][0] > frame:
                    high = middle
                else:
                    low = middle + 1
            return self.arrivals[low][1]

    def first_sound(self, start, end=None):
        """The first frame from start on that is not digital silence, or None."""
        with self.lock:
            begin = max(0, start) * 2
            stop = len(self.data) if end is None else min(len(self.data), end * 2)
            view = bytes(self.data[begin:stop])
        rest = view.lstrip(b"\0")
        return None if not rest else (begin + len(view) - len(rest)) // 2

    def silence_after(self, start, frames):
        """The first frame from start on that begins `frames` of silence."""
        with self.lock:
            found = self.data.find(b"\0" * (2 * frames), max(0, start) * 2)
        return None if found < 0 else (found + 1) // 2

    def samples(self, start, end):
        with self.lock:
            return array.array("h", bytes(self.data[start * 2:end * 2]))

    def stop(self):
        self.processes.stop(self.process)
        self.reader.join(timeout=5)


def segments(recording, start, end, quiet=48):
    """Runs of sound in [start, end), split by at least `quiet` frames of silence."""
    found = []
    position = start
    while position < end:
        first = recording.first_sound(position, end)
        if first is None:
            break
        stop = recording.silence_after(first, quiet)
        if stop is None or stop > end:
            stop = end
        found.append((first, stop))
        position = stop
    return found


def pitch(recording, first, stop):
    """Hz from the rising zero crossings of the middle of a run of sound."""
    margin = (stop - first) // 10
    samples = recording.samples(first + margin, stop - margin)
    crossings = [i for i in range(1, len(samples)) if samples[i - 1] < 0 <= samples[i]]
    if len(crossings) < 2:
        return 0.0
    return (len(crossings) - 1) * RATE / (crossings[-1] - crossings[0])


class Keys:
    """xdotool presses keys; xwatch says when the window receives each one."""

    def __init__(self, processes, xwatch, window, env, log):
        self.processes = processes
        self.env = env
        self.window = window
        self.watch = processes.start([xwatch, "keys", str(window)], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=log, text=True)
        self.presses = []
        self.lock = threading.Lock()
        if self.watch.stdout.readline().strip() != "ready":
            raise RuntimeError("xwatch could not watch the keys")
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.watch.stdout:
            parts = line.split()
            if parts and parts[0] == "press":
                with self.lock:
                    self.presses.append(int(parts[2]))

    def count(self):
        with self.lock:
            return len(self.presses)

    def press(self, *keys):
        """Presses the keys in turn; the time the window received the last one."""
        before = self.count()
        xdotool(self.env, "key", "--clearmodifiers", *keys)
        # ctrl+a is two presses.
        expected = sum(len(k.split("+")) for k in keys)
        wait_for(lambda: self.count() >= before + expected, 5, "the key presses")
        with self.lock:
            return self.presses[before + expected - 1]

    def click(self, place):
        xdotool(self.env, "mousemove", "--window", self.window, place[0], place[1], "click", "1")

    def stop(self):
        self.watch.stdin.close()
        self.processes.stop(self.watch)


def startup_and_memory(args, servers, processes, display, log):
    """Start-up and resident memory, A and B in turn, each first every other round."""
    env = servers.client_env(display)
    park_pointer(env)
    results = {"diapason": [], "baseline": []}
    for round_ in range(args.warmup + args.startup_runs):
        order = ["diapason", "baseline"] if round_ % 2 == 0 else ["baseline", "diapason"]
        for name in order:
            program = Program(processes, args.xwatch, [getattr(args, name)], env, log)
            activate(env, program)
            sleep_until(program.exec_ns + NS)
            rss = program.rss_kib()
            program.stop()
            if round_ >= args.warmup:
                results[name].append({
                    "mapped": ms(program.mapped_ns - program.exec_ns),
                    "painted": ms(program.painted_ns - program.exec_ns),
                    "cpu": ms(program.cpu_to_paint_ns),
                    "rss": rss / 1024,
                })
    return results


def idle_cpu(args, servers, processes, log):
    """CPU over the idle window, A and B side by side, each alone on its display.

    30 s times 10 runs times two programs one after the other would take ten
    minutes; the runs go instead in pairs, A and B at the same time, several
    pairs at once. The programs sleep nearly all the time, so they hardly
    compete for the processors, and each pair meets the same load.
    """
    results = {"diapason": [], "baseline": []}
    displays = [servers.xvfb() for _ in range(2 * args.cpu_parallel)]
    for display in displays:
        park_pointer(servers.client_env(display))
    remaining = args.runs
    while remaining > 0:
        pairs = min(args.cpu_parallel, remaining)
        running = []
        for i in range(pairs):
            for j, name in enumerate(("diapason", "baseline")):
                env = servers.client_env(displays[2 * i + j])
                program = Program(processes, args.xwatch, [getattr(args, name)], env, log)
                activate(env, program)
                running.append((name, program))
        # From a second after the window shows, once start-up's work is done.
        begin = max(p.painted_ns for _, p in running) + NS
        sleep_until(begin)
        first = [p.cpu_ns() for _, p in running]
        sleep_until(begin + args.cpu_seconds * NS)
        last = [p.cpu_ns() for _, p in running]
        for (name, program), a, b in zip(running, first, last):
            results[name].append((ms(b[0] - a[0]), ms(b[1] - a[1])))
            program.stop()
        remaining -= pairs
    return results


def tone_after(recording, pressed, what):
    """The first frame of the tone that a press started, once it has ended.
    From a little before the press: the recording's clock may run up to one
    block early; the tone before ended at least 50 ms before the press."""
    start = recording.frame_at(pressed) - RATE // 100
    first = wait_for(lambda: recording.first_sound(start), 5, what)
    wait_for(lambda: recording.silence_after(first, RATE // 20), 5, "the end of " + what)
    return first


def key_to_sound_and_loop(args, servers, processes, display, log):
    env = servers.client_env(display)
    recording = Recording(processes, env, log)
    wait_for(lambda: recording.frames() > RATE // 10, 10, "the recording")
    cold, warm, gaps, delays, lengths = [], [], [], [], []
    try:
        for run in range(args.runs):
            park_pointer(env)
            program = Program(processes, args.xwatch, [args.diapason], env, log)
            keys = Keys(processes, args.xwatch, program.window, env, log)
            try:
                activate(env, program)
                for press in range(args.presses):
                    # The note box holds A4 or A5: select it, type A, then 5
                    # completes the note and converts: 880 Hz for 200 ms.
                    keys.press("ctrl+a", "shift+a")
                    pressed = keys.press("5")
                    first = tone_after(recording, pressed, "the tone of A5")
                    (cold if press == 0 else warm).append(
                        (ms(recording.arrival_of(first) - pressed),
                         ms(recording.time_of(first) - pressed)))
                if run < args.loop_runs:
                    loop(args, recording, keys, gaps, delays, lengths)
            finally:
                keys.stop()
                program.stop()
    finally:
        recording.stop()
    return cold, warm, gaps, delays, lengths


def loop(args, recording, keys, gaps, delays, lengths):
    """Pieces of 1000 ms at 880 Hz, then 660 typed during one of them."""
    start = recording.frames()
    keys.click(CHKBOUCLE)

    def pieces_from(frame):
        return [s for s in segments(recording, frame, recording.frames())
                if s[1] < recording.frames() - RATE // 50]

    wait_for(lambda: len(pieces_from(start)) >= args.pieces, 5 + 2 * args.pieces,
             "the loop's pieces")
    # Typed while a piece sounds: the window takes the keys after it.
    keys.click(TXTFREQ)
    typed = keys.press("ctrl+a", "6", "6", "0")
    typed_frame = recording.frame_at(typed)
    wait_for(lambda: sum(1 for s in pieces_from(typed_frame)
                         if s[1] - s[0] > RATE * 9 // 10) >= 2, 10, "pieces after typing")
    # Released during a piece, the loop stops after it.
    keys.click(CHKBOUCLE)
    clicked = recording.frames()
    end = wait_for(lambda: recording.silence_after(clicked, RATE // 2), 5, "the loop to stop")
    found = segments(recording, start, end)

    # The 200 ms tones of the conversions while typing are not pieces; a gap
    # is counted only between two pieces that follow each other directly.
    is_piece = [s[1] - s[0] > RATE * 9 // 10 for s in found]
    for i in range(1, len(found)):
        if is_piece[i] and is_piece[i - 1]:
            gaps.append((found[i][0] - found[i - 1][1]) * 1000 / RATE)
    for s, piece in zip(found, is_piece):
        if piece:
            lengths.append((s[1] - s[0]) * 1000 / RATE)
    # The piece sounding when 660 was typed is piece 0.
    pieces = [s for s, piece in zip(found, is_piece) if piece]
    current = max(i for i, s in enumerate(pieces) if s[0] <= typed_frame)
    changed = next((i for i in range(current + 1, len(pieces))
                    if abs(pitch(recording, *pieces[i]) - 660) < 20), None)
    delays.append(float("nan") if changed is None else changed - current)


def report(args, startup, cpu, cold, warm, gaps, delays, lengths):
    """Prints the table (Markdown, as in README.md); True when every goal is met."""
    rows = []

    def side_by_side(name, a_values, b_values, unit, digits, goal):
        a, b = median(a_values), median(b_values)
        # Each round's A and B ran next to each other: the median of the
        # rounds' own ratios leaves out the machine's drift between rounds.
        ratio = median([x / y for x, y in zip(a_values, b_values)])
        rows.append((name, "%.*f %s" % (digits, a, unit), "%.*f %s" % (digits, b, unit),
                     "" if goal is None else "<= %.2f x" % goal, "%.2f x" % ratio,
                     None if goal is None else ratio <= goal))

    def alone(name, values, text, goal_text, goal):
        value = median(values)
        rows.append((name, text % value, "", goal_text, "",
                     None if goal is None else value <= goal))

    if startup["diapason"]:
        for key, name, unit, digits, goal in (
                ("mapped", "start-up: exec to window mapped", "ms", 1, 1.10),
                ("painted", "start-up: exec to first paint", "ms", 1, 1.10),
                ("cpu", "  processor time up to the first paint", "ms", 1, None),
                ("rss", "resident memory 1 s after exec", "MiB", 1, 1.15)):
            side_by_side(name, [r[key] for r in startup["diapason"]],
                         [r[key] for r in startup["baseline"]], unit, digits, goal)
    if cpu["diapason"]:
        side_by_side("CPU over %d s idle (utime + stime)" % args.cpu_seconds,
                     [c[0] for c in cpu["diapason"]], [c[0] for c in cpu["baseline"]],
                     "ms", 0, 1.20)
        side_by_side("  the same to the nanosecond (schedstat)",
                     [c[1] for c in cpu["diapason"]], [c[1] for c in cpu["baseline"]],
                     "ms", 1, 1.20)
    presses = cold + warm
    if presses:
        alone("key to sound: press to first sample recorded", [p[0] for p in presses],
              "%.1f ms", "<= 30 ms", 30)
        alone("  the same, first press after start", [p[0] for p in cold], "%.1f ms", "", None)
        alone("  the same, to the sample's mixing (-2 ms at most)", [p[1] for p in presses],
              "%.1f ms", "", None)
    if gaps:
        alone("loop: gap between two pieces", gaps, "%.1f ms", "<= 15 ms", 15)
        alone("loop: length of a piece", lengths, "%.1f ms", "1000 ms", None)
        alone("loop: pieces until a typed frequency sounds", delays, "%g", "1: the next", None)

    print()
    counts = []
    if startup["diapason"]:
        counts.append("%d start-up runs a side" % len(startup["diapason"]))
    if cpu["diapason"]:
        counts.append("%d idle runs a side" % len(cpu["diapason"]))
    if presses:
        counts.append("%d key presses in %d runs" % (len(presses), len(cold)))
    if gaps:
        counts.append("%d loop gaps" % len(gaps))
    print("Medians of " + ", ".join(counts) + ".")
    print()
    print("| figure | diapason | bare Qt | goal | ratio (median of the rounds') | met |")
    print("|---|---|---|---|---|---|")
    for name, a, b, goal_text, ratio, ok in rows:
        met = "" if ok is None else ("yes" if ok else "**no**")
        print("| %s | %s | %s | %s | %s | %s |" % (name, a, b, goal_text, ratio, met))
    print()
    if args.details:
        print("Every run, in order:")
        for name in ("diapason", "baseline"):
            for key in ("mapped", "painted", "cpu", "rss"):
                if startup[name]:
                    print("  %s %s: %s" % (name, key, " ".join(
                        "%.1f" % r[key] for r in startup[name])))
            if cpu[name]:
                print("  %s cpu (ticks, exact): %s" % (name, " ".join(
                    "%.0f/%.1f" % c for c in cpu[name])))
        for label, values in (("first presses", cold), ("later presses", warm)):
            if values:
                print("  key to sound, %s (recorded/mixed): %s" % (label, " ".join(
                    "%.1f/%.1f" % p for p in values)))
        if gaps:
            print("  loop gaps: " + " ".join("%.1f" % v for v in gaps))
            print("  pieces until the new pitch: " + " ".join("%g" % v for v in delays))
    return all(row[-1] is not False for row in rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--diapason", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--xwatch", required=True)
    parser.add_argument("--runs", type=int, default=10,
                        help="runs a side for idle CPU, key to sound and the loop")
    parser.add_argument("--startup-runs", type=int, default=20,
                        help="runs a side for start-up and memory (short, and noisy)")
    parser.add_argument("--warmup", type=int, default=2,
                        help="start-up rounds run first and not counted")
    parser.add_argument("--cpu-seconds", type=int, default=30)
    parser.add_argument("--cpu-parallel", type=int, default=5,
                        help="idle CPU pairs run at the same time")
    parser.add_argument("--presses", type=int, default=5, help="A5 typed per key run")
    parser.add_argument("--loop-runs", type=int, default=10,
                        help="key runs that go on to test the loop")
    parser.add_argument("--pieces", type=int, default=4,
                        help="loop pieces before the new frequency is typed")
    idle.add_arguments(parser)
    parser.add_argument("--only", choices=("startup", "cpu", "idle", "sound"), action="append")
    parser.add_argument("--details", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the logs' directory")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="diapason-bench-")
    processes = Processes()
    try:
        servers = Servers(processes, work)
        log = open(os.path.join(work, "programs.log"), "ab")
        display = servers.xvfb()
        servers.session_bus()
        servers.pulseaudio()
        only = set(args.only or ("startup", "cpu", "idle", "sound"))
        empty = {"diapason": [], "baseline": []}
        startup, cpu = empty, empty
        cold = warm = gaps = delays = lengths = []
        if "startup" in only:
            print("start-up and memory: %d + %d warm-up rounds..."
                  % (args.startup_runs, args.warmup),
                  file=sys.stderr)
            startup = startup_and_memory(args, servers, processes, display, log)
        if "cpu" in only:
            print("idle CPU: %d pairs, %d at a time, %d s each..."
                  % (args.runs, args.cpu_parallel, args.cpu_seconds), file=sys.stderr)
            cpu = idle_cpu(args, servers, processes, log)
        if "sound" in only:
            print("key to sound and loop: %d runs..." % args.runs, file=sys.stderr)
            cold, warm, gaps, delays, lengths = key_to_sound_and_loop(
                args, servers, processes, display, log)
        if "idle" in only:
            print("idle, loop off and on: %d rounds, %d s each..."
                  % (args.idle_runs, args.idle_seconds), file=sys.stderr)
            asleep = idle.measure_idle(args, servers, processes, log)
            toggles = idle.toggle_to_piece(args, servers, processes, display, log)
        ok = report(args, startup, cpu, cold, warm, gaps, delays, lengths) if only - {"idle"} \
            else True
        if "idle" in only:
            ok = idle.report(args, asleep, toggles) and ok
        return 0 if ok else 1
    finally:
        processes.stop_all()
        if args.keep:
            print("logs in " + work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
