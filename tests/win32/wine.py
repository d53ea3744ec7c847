# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows program under Wine on a private desktop (tests/e2e/desktop.py).

A Wine prefix of the desktop's own, made from the one that the tests' wine
fixture prepared (tests/windows/wine-run --setup): its files linked, its
registry copied, so that a change of the dpi here touches no other test,
and a wineserver of its own that sees the desktop's display and sound
server. The program is used as a person uses it: xdotool clicks at the
design's places and types into the window that has the focus, and what
the window shows is read by the probe (probe.cpp) as a Windows tool reads
another program's windows.
"""

import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "e2e")
if E2E not in sys.path:
    sys.path.append(E2E)

from desktop import SAMPLE_RATE, DesktopError, wait_for  # noqa: E402
from program import Program as LinuxProgram  # noqa: E402

TITLE = "Calcul de fréquence"
MESSAGE_TITLE = "Diapason"
# A tone blocks the window for up to a second, and Wine takes a while to
# start a program.
TIMEOUT = 20.0
SETTLE_S = 0.3

WINE = "/usr/lib/wine/wine64" if os.access("/usr/lib/wine/wine64", os.X_OK) else \
    shutil.which("wine64") or shutil.which("wine")
WINESERVER = "/usr/lib/wine/wineserver64" if os.access("/usr/lib/wine/wineserver64", os.X_OK) \
    else shutil.which("wineserver")


def _link_tree(source, target):
    """The prefix's files as hard links, but the registry, which the
    wineserver writes back, as copies of its own."""
    for root, dirs, files in os.walk(source):
        relative = os.path.relpath(root, source)
        into = os.path.join(target, relative)
        os.makedirs(into, exist_ok=True)
        for name in list(dirs):
            path = os.path.join(root, name)
            if os.path.islink(path):
                os.symlink(os.readlink(path), os.path.join(into, name))
                dirs.remove(name)
        for name in files:
            path = os.path.join(root, name)
            destination = os.path.join(into, name)
            if os.path.islink(path):
                os.symlink(os.readlink(path), destination)
            elif relative == "." and name.endswith(".reg"):
                shutil.copy2(path, destination)
            else:
                try:
                    os.link(path, destination)
                except OSError:
                    shutil.copy2(path, destination)


def _regex_escaped(text):
    """A title as xdotool's extended regular expression matches it."""
    return "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in text)


class WineSession:
    """A prefix and its wineserver on the desktop, and openbox, which manages
    the windows there (focus, the message box above its owner)."""

    def __init__(self, desktop, wine_dir):
        if WINE is None or WINESERVER is None:
            raise DesktopError("no wine64 and wineserver (scripts/windows installs them)")
        template = os.path.join(wine_dir, "prefix")
        if not os.path.isfile(os.path.join(template, "system.reg")):
            raise DesktopError("no Wine prefix in %s: the wine fixture makes it" % wine_dir)
        self.desktop = desktop
        self.prefix = os.path.join(desktop.root, "wine-prefix")
        _link_tree(template, self.prefix)

    def environment(self, **extra):
        return self.desktop.client_environment(
            WINEPREFIX=self.prefix, WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", **extra)

    def start(self):
        manager = self.desktop.launch("openbox", ["openbox", "--sm-disable"])

        def managed():
            if not manager.running():
                raise DesktopError("openbox exited:\n" + manager.log())
            result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                    env=self.desktop.environment(), capture_output=True,
                                    timeout=TIMEOUT)
            return b"window id" in result.stdout

        wait_for(managed, TIMEOUT, "openbox to manage the display")
        # In the foreground, so that it is our child and stops with the desktop.
        server = self.desktop._spawn("wineserver", [WINESERVER, "-f", "-p"],
                                     env=self.environment())
        # Wine's services start with the first program; they must not hold
        # a test's pipes, so they start here, on /dev/null.
        self.run("cmd", "/c", "exit")
        if not server.running():
            raise DesktopError("wineserver exited:\n" + server.log())

    def run(self, *args, timeout=60):
        return subprocess.run([WINE] + list(args), env=self.environment(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout)

    def set_dpi(self, dpi):
        """The dpi of programs started from now on, as the display settings
        of Windows set it."""
        result = self.run("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                          "/t", "REG_DWORD", "/d", str(dpi), "/f")
        if result.returncode != 0:
            raise DesktopError("reg add LogPixels %d failed" % dpi)


class Probe:
    """probe.exe, asked one question a line."""

    def __init__(self, session, path):
        self.process = subprocess.Popen([WINE, path], env=session.environment(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)

    def ask(self, question):
        self.process.stdin.write((question + "\n").encode())
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise DesktopError("the probe exited")
        return json.loads(line.decode("utf-8"))

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(5)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


class WindowsProgram:
    def __init__(self, session, path, probe_path, *arguments, title=TITLE):
        # diapason.com starts the window and returns: its end says nothing.
        self.stays = not path.lower().endswith(".com")
        self.session = session
        self.desktop = session.desktop
        self.recording = self.desktop.recording
        self.title = title
        self.started_at = self.recording.position() if self.recording is not None else None
        self.child = self.desktop.launch("diapason", [WINE, path] + list(arguments),
                                         WINEPREFIX=session.prefix, WINEDEBUG="-all",
                                         WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.probe = Probe(session, probe_path)
        try:
            self.info = wait_for(self._found, TIMEOUT, "the window on Windows' side")
            self.places = self.ask("places")
            self.window = wait_for(lambda: self._x_window(title), TIMEOUT,
                                   "the window %r on the display" % title)
            self.focus_window(self.window)
            wait_for(lambda: self.ask("window")["focus"] == "txtNote", TIMEOUT,
                     "the note box to have the focus")
        except BaseException:
            self.close()
            raise

    def _found(self):
        if self.stays and not self.child.running():
            raise DesktopError("diapason.exe exited:\n" + self.child.log())
        info = self.ask("window")
        return info if info.get("found") and info.get("title") == self.title else None

    def close(self):
        self.probe.close()
        self.desktop.forget(self.child)

    def log(self):
        return self.child.log()

    def ask(self, question):
        return self.probe.ask(question)

    # --- the X side

    def _x_window(self, title):
        windows = self.x_windows(title)
        return windows[0] if len(windows) == 1 else None

    def x_windows(self, title):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                 "^%s$" % _regex_escaped(title)], env=self.desktop.environment(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
        return [int(window) for window in result.stdout.split()]

    def xdotool(self, *args):
        result = subprocess.run(["xdotool"] + [str(arg) for arg in args],
                                env=self.desktop.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TIMEOUT)
        if result.returncode != 0:
            raise DesktopError("xdotool %s: %s" % (" ".join(map(str, args)),
                                                   result.stderr.decode(errors="replace")))
        return result.stdout.decode().strip()

    def geometry(self, window=None):
        out = self.xdotool("getwindowgeometry", "--shell", window or self.window)
        values = dict(line.split("=", 1) for line in out.splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus_window(self, window):
        self.xdotool("windowactivate", "--sync", window)

    def wait_focus(self, window):
        """Until the window manager has given that window the keyboard."""
        wait_for(lambda: self.xdotool("getwindowfocus") == str(window), TIMEOUT,
                 "the keyboard focus on window %d" % window)

    def click(self, name):
        """At the centre of the control, where the window has put it."""
        left, top, width, height = self.places[name]
        self.xdotool("mousemove", "--window", self.window, left + width // 2, top + height // 2,
                     "click", 1)

    def select_all_in(self, name):
        self.click(name)
        self.key("ctrl+a")

    def key(self, *keys):
        self.xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    # --- reading

    def panel(self):
        return self.ask("panel")

    def wait_panel(self, **expected):
        seen = {}

        def shows():
            seen.update(self.panel())
            return all(seen.get(key) == value for key, value in expected.items()) and dict(seen)

        try:
            return wait_for(shows, TIMEOUT, "the window to show %r" % expected)
        except DesktopError as error:
            raise AssertionError("%s; it shows %r" % (error, seen)) from None

    # --- hearing

    def mark(self, settle=SETTLE_S):
        """A point in the recording after everything played so far: the
        probe's question is answered once the window's thread is free."""
        self.panel()
        return self.recording.record_for(settle)

    # The same as on Linux, from the same recording.
    tones_since = LinuxProgram.tones_since
    wait_onsets = LinuxProgram.wait_onsets
    silent_for = LinuxProgram.silent_for

    def screenshot(self, path):
        subprocess.run(["/usr/bin/import", "-window", "root", path],
                       env=self.desktop.environment(), capture_output=True, timeout=TIMEOUT)
