# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A private desktop for one test run.

A display server (Xvfb, or weston headless for Wayland), a D-Bus session bus
with the accessibility bus behind it, and a sound server whose only sink is a
null sink, recorded from its monitor: PulseAudio, or PipeWire (pipewire,
wireplumber and pipewire-pulse, the sink loaded through pactl), with the
commands and settings of tests/support/sound_servers.ini, which the C++ sound
tests' harness reads too. Everything a person's session would give the
program, started in a fresh temporary directory so that it works the same as
root in CI and as a user beside a desktop that is already running. Everything
started here is stopped by stop(), failures included, and dies with the test
process if that is killed. The benchmarks (bench/measure.py) start their
servers and record through it too.
"""

import array
import configparser
import ctypes
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

# Generous: a loaded CI machine may take seconds to bring a server up.
START_TIMEOUT = 20.0
STOP_TIMEOUT = 5.0
POLL = 0.02

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


class DesktopError(RuntimeError):
    pass


class ServerConfig:
    """tests/support/sound_servers.ini, read as the C++ harness reads it
    (tests/sound/toneserverconfig.h): a value is its lines, one command-line
    argument or one line of a file each, and ${name} in a line is a key of
    [sink] (${sink} its name) or one of the names the caller gives."""

    PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                        "sound_servers.ini")

    def __init__(self, path=PATH):
        self._parser = configparser.ConfigParser(delimiters=("=",), comment_prefixes=("#",),
                                                 interpolation=None)
        # The keys of [wireplumber] are file names: their case is theirs.
        self._parser.optionxform = str
        with open(path) as config:
            self._parser.read_file(config)

    def lines(self, section, key):
        return [line for line in self._parser[section][key].splitlines() if line]

    def value(self, section, key):
        lines = self.lines(section, key)
        if len(lines) != 1:
            raise DesktopError("%s in [%s] is not one line" % (key, section))
        return lines[0]

    def keys(self, section):
        return list(self._parser[section])

    def expanded(self, section, key, **names):
        def put(match):
            name = match.group(1)
            if name in names:
                return str(names[name])
            if name == "sink":
                return self.value("sink", "name")
            if name in self._parser["sink"]:
                return self.value("sink", name)
            raise DesktopError("nothing to put for ${%s} in [%s] %s" % (name, section, key))

        result = []
        for line in self.lines(section, key):
            if "${" in re.sub(r"\$\{[^}]*\}", "", line):
                raise DesktopError("${ without } in [%s] %s" % (section, key))
            result.append(re.sub(r"\$\{([^}]*)\}", put, line))
        return result


SERVERS = ServerConfig()
SAMPLE_RATE = int(SERVERS.value("sink", "rate"))
SINK = SERVERS.value("sink", "name")


def wait_for(condition, timeout, what, poll=POLL):
    """Polls condition() until it returns something true, or fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise DesktopError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(poll)


def _die_with_parent():
    # Runs in the child between fork and exec: a SIGKILLed test run (a CTest
    # timeout) must not leave servers behind.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


class Child:
    """One process that we started, in a process group of its own, logged to a file."""

    def __init__(self, name, argv, env, log_dir, pass_fds=(), stdout=None):
        self.name = name
        self.log_path = os.path.join(log_dir, name + ".log")
        self._log = open(self.log_path, "wb")
        try:
            self.process = subprocess.Popen(
                argv,
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=self._log if stdout is None else stdout,
                stderr=self._log,
                pass_fds=pass_fds,
                start_new_session=True,
                preexec_fn=_die_with_parent,
            )
        except OSError as error:
            self._log.close()
            raise DesktopError("cannot start %s: %s" % (argv[0], error)) from error
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def log(self):
        try:
            with open(self.log_path, "rb") as log:
                return log.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def stop(self):
        """SIGTERM to its own group, then SIGKILL at the deadline; always reaped."""
        if self.process.poll() is None:
            self._signal_group(signal.SIGTERM)
            try:
                self.process.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                self._signal_group(signal.SIGKILL)
                self.process.wait(STOP_TIMEOUT)
        else:
            # Whatever it left in its group goes with it.
            self._signal_group(signal.SIGKILL)
        self._log.close()

    def _signal_group(self, signum):
        try:
            os.killpg(self.pid, signum)
        except ProcessLookupError:
            pass


def _read_line(fd, timeout, what):
    """The first line written to a pipe, as the servers print their address."""
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise DesktopError("timed out waiting for %s" % what)
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 4096)
            if not chunk:
                raise DesktopError("%s: the pipe closed before a line came" % what)
            data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Recording:
    """What the sound server plays, recorded from the null sink's monitor.

    parec writes continuously, silence included, so a sample index is a point
    in time: tests take the position before an action and analyse from there.
    Each read is stamped with its arrival (CLOCK_MONOTONIC) for the
    benchmarks, which time a sample against a key press:

    - arrival_of(n), the arrival of the read that brought sample n, is an
      upper bound of when the server mixed it;
    - time_of(n) = t0 + n / rate, where t0 is the smallest (arrival - samples
      received so far) over the whole recording: the read that came soonest
      after its samples were mixed bounds every other one. The sink mixes
      ahead of its clock by up to one block, so this may come before the
      mixing by that much.
    """

    def __init__(self, child):
        self._child = child
        self._data = bytearray()
        self._lock = threading.Lock()
        self._t0 = None
        self._arrivals = []  # (samples received so far, arrival in ns), one per read
        self._thread = threading.Thread(target=self._read, name="parec", daemon=True)
        self._thread.start()

    def _read(self):
        fd = self._child.process.stdout.fileno()
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            arrival = time.monotonic_ns()
            if not chunk:
                return
            with self._lock:
                self._data += chunk
                frames = len(self._data) // 2
                self._arrivals.append((frames, arrival))
                offset = arrival - frames * 1_000_000_000 // SAMPLE_RATE
                if self._t0 is None or offset < self._t0:
                    self._t0 = offset

    def position(self):
        with self._lock:
            return len(self._data) // 2

    def wait_until(self, position, timeout=START_TIMEOUT):
        """Waits until the recording holds `position` samples."""
        def reached():
            if self.position() >= position:
                return True
            if not self._child.running():
                raise DesktopError("parec exited:\n" + self._child.log())
            return False

        wait_for(reached, timeout, "the recording to reach %.3f s" % (position / SAMPLE_RATE))

    def record_for(self, seconds, timeout=START_TIMEOUT):
        """Waits until `seconds` more have been recorded; returns the position then."""
        end = self.position() + int(seconds * SAMPLE_RATE)
        self.wait_until(end, timeout)
        return end

    def samples(self, start, end=None):
        with self._lock:
            stop = len(self._data) // 2 if end is None else end
            block = array.array("h", bytes(self._data[max(0, start) * 2:stop * 2]))
        if sys.byteorder != "little":
            block.byteswap()
        return block

    # Digital silence is exact zeros: these search the bytes themselves, fast
    # enough to poll while a tone plays.
    def first_sound(self, start, end=None):
        """The first sample from `start` on that is not silence, or None."""
        with self._lock:
            begin = max(0, start) * 2
            view = bytes(self._data[begin:None if end is None else end * 2])
        rest = view.lstrip(b"\0")
        return None if not rest else (begin + len(view) - len(rest)) // 2

    def silence_after(self, start, samples):
        """The first sample from `start` on that begins `samples` of silence, or None."""
        with self._lock:
            found = self._data.find(b"\0" * (2 * samples), max(0, start) * 2)
        return None if found < 0 else (found + 1) // 2

    def time_of(self, sample):
        with self._lock:
            return self._t0 + sample * 1_000_000_000 // SAMPLE_RATE

    def sample_at(self, ns):
        with self._lock:
            return (ns - self._t0) * SAMPLE_RATE // 1_000_000_000

    def arrival_of(self, sample):
        with self._lock:
            low, high = 0, len(self._arrivals)
            while low < high:
                middle = (low + high) // 2
                if self._arrivals[middle][0] > sample:
                    high = middle
                else:
                    low = middle + 1
            return self._arrivals[min(low, len(self._arrivals) - 1)][1]


SOUND_SERVERS = ("pulseaudio", "pipewire")
DISPLAY_SERVERS = ("x11", "wayland")


class Desktop:
    """A display server (Xvfb, or weston headless for Wayland), a session bus
    with AT-SPI, a sound server (PulseAudio, or PipeWire with its Pulse
    server) with a null sink, and a recording of that sink."""

    WIDTH = 1024
    HEIGHT = 768
    WAYLAND_SOCKET = "wayland-diapason"

    def __init__(self, sound_server="pulseaudio", display_server="x11", accessibility=True,
                 recording_latency_ms=5):
        """display_server=None: a sound server alone (with_sound.py), no bus
        and no display."""
        if sound_server not in SOUND_SERVERS:
            raise DesktopError("no sound server %r (%s)" % (sound_server, ", ".join(SOUND_SERVERS)))
        if display_server is not None and display_server not in DISPLAY_SERVERS:
            raise DesktopError("no display server %r (%s)" % (
                display_server, ", ".join(DISPLAY_SERVERS)))
        self.sound_server = sound_server
        self.display_server = display_server
        self.accessibility = accessibility
        self.recording_latency_ms = recording_latency_ms
        self._x_servers = 0
        self.root = tempfile.mkdtemp(prefix="diapason-e2e-")
        self.runtime_dir = os.path.join(self.root, "run")
        self.home = os.path.join(self.root, "home")
        self.logs = os.path.join(self.root, "logs")
        for path in (self.runtime_dir, self.home, self.logs):
            os.makedirs(path, mode=0o700, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)
        self.display = None
        self.wayland_display = None
        self.bus_address = None
        self.a11y_address = None
        self.pulse_server = "unix:" + os.path.join(self.runtime_dir, "pulse", "native")
        self.recording = None
        self._children = []
        self._registry_pid = None
        # What stop() calls first, last added first: what runs on the
        # servers and outlives a process group (a Wine prefix's processes).
        self._stoppers = []

    # The environment of everything started here, the program included: no
    # variable of the caller's session leaks in (CTest's QT_QPA_PLATFORM, a
    # user's DISPLAY or PULSE_SERVER).
    def environment(self, **extra):
        env = {
            "PATH": "/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "GSETTINGS_BACKEND": "memory",
        }
        if self.display is not None:
            env["DISPLAY"] = self.display
        if self.wayland_display is not None:
            env["WAYLAND_DISPLAY"] = self.wayland_display
        if self.bus_address is not None:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        env.update(extra)
        return env

    def start(self, sound=True):
        """Starts every server; the sound server unless sound=False (the
        benchmarks start one server, then the other, with start_sound)."""
        try:
            if self.display_server == "wayland":
                self._start_wayland()
            elif self.display_server == "x11":
                self.display = self.start_x()
            if self.display_server is not None:
                self._start_bus()
            if self.accessibility and self.display_server is not None:
                self._start_accessibility()
            if sound:
                self.start_sound()
        except BaseException:
            self.stop()
            raise

    def _spawn(self, name, argv, env=None, **kwargs):
        child = Child(name, argv, env or self.environment(), self.logs, **kwargs)
        self._children.append(child)
        return child

    def _spawn_and_read_line(self, name, argv_for_fd, what):
        """Starts a server that writes one line (its address) to a descriptor."""
        read_fd, write_fd = os.pipe()
        try:
            child = self._spawn(name, argv_for_fd(write_fd), pass_fds=(write_fd,))
            os.close(write_fd)
            write_fd = -1
            try:
                return _read_line(read_fd, START_TIMEOUT, what)
            except DesktopError as error:
                raise DesktopError("%s\n%s" % (error, child.log())) from None
        finally:
            os.close(read_fd)
            if write_fd >= 0:
                os.close(write_fd)

    def start_x(self):
        """An X server of its own; returns its display. The desktop's is the
        first; the benchmarks ask for more, one for each program they run at
        the same time."""
        # -displayfd: the server takes the first free display itself, so runs
        # beside other X servers never race for a number.
        self._x_servers += 1
        name = "xvfb" if self._x_servers == 1 else "xvfb-%d" % self._x_servers
        number = self._spawn_and_read_line(name, lambda fd: [
            "Xvfb", "-displayfd", str(fd), "-screen", "0", "%dx%dx24" % (self.WIDTH, self.HEIGHT),
            "-dpi", "96", "-nolisten", "tcp", "-noreset"], "Xvfb's display number")
        return ":" + number

    def _start_wayland(self):
        # The headless backend draws into memory; --idle-time=0 keeps it from
        # blanking, and the socket is our own name in our runtime directory.
        socket = os.path.join(self.runtime_dir, self.WAYLAND_SOCKET)
        compositor = self._spawn("weston", [
            "weston", "--backend=headless-backend.so", "--socket=" + self.WAYLAND_SOCKET,
            "--idle-time=0", "--width=%d" % self.WIDTH, "--height=%d" % self.HEIGHT,
            "--no-config"])

        def listening():
            if not compositor.running():
                raise DesktopError("weston exited:\n" + compositor.log())
            return os.path.exists(socket) and _accepts(socket)

        wait_for(listening, START_TIMEOUT, "weston to listen on " + socket)
        self.wayland_display = self.WAYLAND_SOCKET

    def _start_bus(self):
        self.bus_address = self._spawn_and_read_line("dbus-session", lambda fd: [
            "dbus-daemon", "--session", "--nofork", "--nopidfile",
            "--address=unix:path=" + os.path.join(self.runtime_dir, "bus"),
            "--print-address=%d" % fd], "the session bus address")

    def _dbus_call(self, *args, address=None):
        result = subprocess.run(
            ["dbus-send", "--print-reply=literal", "--reply-timeout=2000",
             "--bus=" + (address or self.bus_address)] + list(args),
            env=self.environment(), stdin=subprocess.DEVNULL,
            capture_output=True, timeout=10)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def _start_accessibility(self):
        launcher = self._spawn("at-spi-bus-launcher",
                               ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

        def a11y_address():
            if not launcher.running():
                raise DesktopError("at-spi-bus-launcher exited:\n" + launcher.log())
            return self._dbus_call("--dest=org.a11y.Bus", "/org/a11y/bus",
                                   "org.a11y.Bus.GetAddress")

        self.a11y_address = wait_for(a11y_address, START_TIMEOUT, "the accessibility bus")

        # The registry is started by the accessibility bus on demand, outside
        # our process groups: we ask for it now and keep its pid to stop it.
        def registry_pid():
            reply = self._dbus_call(
                "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus.GetConnectionUnixProcessID",
                "string:org.a11y.atspi.Registry", address=self.a11y_address)
            if reply is None:
                # Activates it; the next poll finds its pid.
                self._dbus_call("--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                "org.freedesktop.DBus.Peer.Ping", address=self.a11y_address)
                return None
            return int(reply.split()[-1])

        self._registry_pid = wait_for(registry_pid, START_TIMEOUT, "the AT-SPI registry")

    # --- sound

    @property
    def sound_process(self):
        """The name of the process that serves the program's tones: the one
        that the fault scenarios kill, freeze and start again."""
        return "pipewire-pulse" if self.sound_server == "pipewire" else "pulseaudio"

    def start_sound(self, server=None, record_to=None):
        """Starts the sound server (this one, or `server` from now on) and
        its recording; again after a fault, only what is not running. With
        `record_to`, the recording goes into that file, raw, for a program
        that reads it as it grows, and `recording` stays None."""
        if server is not None:
            if server not in SOUND_SERVERS:
                raise DesktopError("no sound server %r" % server)
            self.sound_server = server
        if self.sound_server == "pipewire":
            server = self._start_pipewire()
        else:
            server = self._start_pulseaudio()

        def answers():
            if not server.running():
                raise DesktopError("%s exited:\n%s" % (server.name, server.log()))
            return self.pactl("info") is not None

        wait_for(answers, START_TIMEOUT, server.name + " to answer")
        if self.sound_server == "pipewire":
            self._make_pipewire_sink()
        command = SERVERS.expanded("monitor", "command", latency=self.recording_latency_ms)
        if record_to is not None:
            with open(record_to, "wb") as output:
                parec = self._spawn("parec", command, env=self.client_environment(),
                                    stdout=output)

            def flowing():
                if not parec.running():
                    raise DesktopError("parec exited:\n" + parec.log())
                return os.path.getsize(record_to) >= 2 * SAMPLE_RATE // 10

            wait_for(flowing, START_TIMEOUT, "parec to record")
            return
        parec = self._spawn("parec", command, env=self.client_environment(),
                            stdout=subprocess.PIPE)
        self.recording = Recording(parec)
        # Started once data flows, so positions are points in time from here on.
        self.recording.wait_until(SAMPLE_RATE // 10)

    def stop_sound(self):
        """Stops the recording and every sound server process, as the
        benchmarks do before they start the other server."""
        for name in ("parec", "pipewire-pulse", "pulseaudio", "wireplumber", "pipewire"):
            child = self.child(name)
            while child is not None:
                self.forget(child)
                child = self.child(name)
        self.recording = None

    def _sound_environment(self, **extra):
        env = self.environment(PULSE_RUNTIME_PATH=os.path.join(self.runtime_dir, "pulse"),
                               **extra)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def _start_pulseaudio(self):
        state = os.path.join(self.root, "pulse-state")
        os.makedirs(state, mode=0o700, exist_ok=True)
        # No bus for the server: it needs none, and would start one of its own.
        no_bus = "unix:path=" + os.path.join(self.root, "no-bus")
        env = self._sound_environment(PULSE_STATE_PATH=state, DBUS_SESSION_BUS_ADDRESS=no_bus,
                                      DBUS_SYSTEM_BUS_ADDRESS=no_bus)
        return self._spawn("pulseaudio", SERVERS.expanded(
            "pulseaudio", "command", socket=self.pulse_server[len("unix:"):]), env=env)

    def _start_pipewire(self):
        """pipewire, then wireplumber and pipewire-pulse, on the session bus;
        after a fault, only pipewire-pulse, the server the program talks to."""
        for name in SERVERS.keys("wireplumber"):
            path = os.path.join(self.home, ".config", "wireplumber", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as config:
                config.write("".join(line + "\n" for line in SERVERS.lines("wireplumber", name)))
        env = self._sound_environment()
        daemon = self.child("pipewire")
        if daemon is None or not daemon.running():
            daemon = self._spawn("pipewire", ["pipewire"], env=env)
            socket = os.path.join(self.runtime_dir, "pipewire-0")

            def listening():
                if not daemon.running():
                    raise DesktopError("pipewire exited:\n" + daemon.log())
                return os.path.exists(socket) and _accepts(socket)

            wait_for(listening, START_TIMEOUT, "pipewire to listen")
        manager = self.child("wireplumber")
        if manager is None or not manager.running():
            self._spawn("wireplumber", ["wireplumber"], env=env)
        return self._spawn("pipewire-pulse", ["pipewire-pulse"], env=env)

    def _make_pipewire_sink(self):
        # The sink belongs to the Pulse server: a new one after a restart
        # has none until it is loaded again.
        if SINK not in (self.pactl("list", "short", "sinks") or "").split():
            if self.pactl(*SERVERS.expanded("pipewire", "null-sink")) is None:
                raise DesktopError("pipewire-pulse made no null sink")
        wait_for(lambda: self.pactl("set-default-sink", SINK) is not None and
                 self.pactl("get-default-sink") == SINK, START_TIMEOUT,
                 "the null sink to become the default")

    def pactl(self, *args):
        """pactl's output on the desktop's sound server, or None when it fails."""
        result = subprocess.run(["pactl"] + list(args), env=self.client_environment(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=10)
        return result.stdout.decode().strip() if result.returncode == 0 else None

    def pipewire_quantum(self, cycles=4):
        """The quantum, in frames, that the PipeWire graph runs at now: the
        median over a few cycles of pw-profiler's log, whose fourth column
        is the driver's cycle as the clock gives it (quantum / rate, in
        microseconds)."""
        if self.sound_server != "pipewire":
            raise DesktopError("no PipeWire graph on a %s desktop" % self.sound_server)
        output = os.path.join(self.root, "profiler.log")
        if os.path.exists(output):
            os.remove(output)
        profiler = subprocess.Popen(SERVERS.expanded("pipewire", "profiler", output=output),
                                    env=self._sound_environment(),
                                    cwd=self.root, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def logged():
            if profiler.poll() is not None:
                raise DesktopError("pw-profiler exited with %d" % profiler.returncode)
            try:
                with open(output) as log:
                    lines = [line.split() for line in log.read().splitlines()]
            except FileNotFoundError:
                return None
            # The last line may be half written.
            return [int(fields[3]) for fields in lines[:-1] if len(fields) > 3] \
                if len(lines) > cycles else None

        try:
            periods_us = wait_for(logged, START_TIMEOUT, "pw-profiler to log %d cycles" % cycles)
        finally:
            profiler.send_signal(signal.SIGINT)
            try:
                profiler.wait(STOP_TIMEOUT)
            except subprocess.TimeoutExpired:
                profiler.kill()
                profiler.wait()
        periods_us.sort()
        return round(periods_us[len(periods_us) // 2] * SAMPLE_RATE / 1e6)

    def force_pipewire_quantum(self, frames):
        """Forces the graph's cycle to `frames` (0 lifts it); pipewire_quantum()
        says when the graph runs at it."""
        result = subprocess.run(SERVERS.expanded("pipewire", "force-quantum", frames=frames),
                                env=self._sound_environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=10)
        if result.returncode != 0:
            raise DesktopError("pw-metadata: " + result.stderr.decode(errors="replace"))

    def client_environment(self, **extra):
        """For a client of every server here: the program, pactl, parec."""
        return self.environment(
            PULSE_SERVER=self.pulse_server,
            PULSE_CLIENTCONFIG="/dev/null",
            PULSE_COOKIE=os.path.join(self.root, "pulse-cookie"),
            **extra)

    # --- children

    def launch(self, name, argv, **extra_env):
        """Starts a client, stopped with the desktop unless stopped before."""
        return self._spawn(name, argv, env=self.client_environment(**extra_env))

    def child(self, name):
        """The child started under that name and not forgotten since, if any."""
        for child in self._children:
            if child.name == name:
                return child
        return None

    def forget(self, child):
        child.stop()
        if child in self._children:
            self._children.remove(child)

    def on_stop(self, stopper):
        """stopper() runs first in stop(); what it raises fails the stop."""
        self._stoppers.append(stopper)

    def stop(self):
        # Clients first, servers last, each stopped whatever the others do.
        errors = []
        while self._stoppers:
            stopper = self._stoppers.pop()
            try:
                stopper()
            except Exception as error:  # keep stopping the rest
                errors.append(str(error))
        for child in reversed(self._children):
            try:
                child.stop()
            except Exception as error:  # keep stopping the rest
                errors.append("%s: %s" % (child.name, error))
        self._children.clear()
        if self._registry_pid is not None:
            self._stop_registry()
        shutil.rmtree(self.root, ignore_errors=True)
        if errors:
            raise DesktopError("could not stop: " + "; ".join(errors))

    def _stop_registry(self):
        pid, self._registry_pid = self._registry_pid, None
        # It leaves by itself when its bus goes; we make sure, by its pid.
        deadline = time.monotonic() + STOP_TIMEOUT
        while time.monotonic() < deadline:
            if not _alive(pid):
                return
            time.sleep(POLL)
        if _command(pid).endswith("at-spi2-registryd"):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def log_text(self):
        """Every server's log, for a failure's report."""
        parts = []
        for name in sorted(os.listdir(self.logs)) if os.path.isdir(self.logs) else []:
            with open(os.path.join(self.logs, name), "rb") as log:
                parts.append("--- %s\n%s" % (name, log.read().decode("utf-8", "replace")))
        return "\n".join(parts)


def _accepts(path):
    """Whether a server listens on the Unix socket at path."""
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect(path)
        return True
    except OSError:
        return False
    finally:
        probe.close()


def _alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            # A zombie has ended; its parent (the bus) reaps it.
            return stat.read().split(") ", 1)[1][0] != "Z"
    except (OSError, IndexError):
        return False


def _command(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return cmdline.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""
