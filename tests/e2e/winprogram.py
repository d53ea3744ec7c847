# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Windows program, the Win32 window, under Wine on a private desktop.

Wine runs as every Windows test runs it (tests/windows/wine-run), in a
prefix of the desktop's own made from the one that the tests' wine fixture
prepared, so that a change of the dpi here touches no other test, with a
wineserver of its own that sees the desktop's display and sound server and
that stops with it, every process of the prefix with it. The program is used
as a person uses it (driver.py); what the window shows is read by the probe
(tests/win32/probe.cpp) as a Windows tool reads another program's windows.
"""

import json
import os
import subprocess

from desktop import DesktopError, _accepts, wait_for
from driver import TITLE, Driver

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows", "wine-run")


class WineSession:
    """A prefix and its wineserver on the desktop, and openbox, which manages
    the windows there (focus, the message box above its owner)."""

    # Wine takes a while to start a program.
    TIMEOUT = 60

    def __init__(self, desktop, wine_dir):
        self.desktop = desktop
        self.dir = os.path.join(desktop.root, "wine")
        self.prefix = os.path.join(self.dir, "prefix")
        self._wine_run("--copy", os.path.abspath(wine_dir))

    def command(self, *args):
        """A command line that runs a Windows program in this prefix."""
        return [WINE_RUN, "--dir", self.dir] + [str(arg) for arg in args]

    def environment(self):
        return self.desktop.client_environment()

    def _wine_run(self, *args, timeout=TIMEOUT):
        result = subprocess.run(self.command(*args), env=self.environment(),
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        if result.returncode != 0:
            raise DesktopError("wine-run %s: %s" % (" ".join(args), (
                result.stdout + result.stderr).decode(errors="replace")))
        return result

    def start(self, window_manager=True):
        if window_manager:
            self._start_openbox()
        # Stopped before anything else of the desktop, whatever happens from
        # here on: Wine's services outlive the programs, and the display.
        self.desktop.on_stop(self.stop)
        # Stops the prefix even when this process is killed outright.
        self.desktop._spawn("wine-guard", self.command("--guard"), env=self.environment())
        # In the foreground, so that it is our child and goes if we are killed.
        server = self.desktop._spawn("wineserver", self.command("--server"),
                                     env=self.environment())
        info = os.stat(self.prefix)
        # The server works in its directory, named by the prefix's device
        # and inode, where it listens once it holds the prefix's lock.
        directory = "server-%x-%x" % (info.st_dev, info.st_ino)

        def listening():
            if not server.running():
                raise DesktopError("wineserver exited:\n" + server.log())
            try:
                where = os.readlink("/proc/%d/cwd" % server.pid)
            except OSError:
                return False
            socket = os.path.join(where, "socket")
            return (os.path.basename(where) == directory and os.path.exists(socket) and
                    _accepts(socket))

        wait_for(listening, self.TIMEOUT, "the wineserver to listen")
        # Wine's services start with the first program; they must not hold a
        # test's pipes, so they start here, on /dev/null.
        self._wine_run("--setup")

    def _start_openbox(self):
        manager = self.desktop.launch("openbox", ["openbox", "--sm-disable"])

        def managed():
            if not manager.running():
                raise DesktopError("openbox exited:\n" + manager.log())
            result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                    env=self.desktop.environment(), capture_output=True,
                                    timeout=self.TIMEOUT)
            return b"window id" in result.stdout

        wait_for(managed, self.TIMEOUT, "openbox to manage the display")

    def stop(self):
        """Every process of the prefix ended; fails when one was left."""
        self._wine_run("--stop")

    def run(self, *args, timeout=TIMEOUT):
        return subprocess.run(self.command(*args), env=self.environment(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout)

    def set_dpi(self, dpi):
        """The dpi of programs started from now on, as the display settings
        of Windows set it."""
        result = self.run("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels",
                          "/t", "REG_DWORD", "/d", str(dpi), "/f")
        if result.returncode != 0:
            raise DesktopError("reg add LogPixels %d failed" % dpi)

    def set_colours(self, colours, themed):
        """The colour scheme of programs started from now on, as Windows
        keeps a user's: each of `colours` ({"Window": (r, g, b), ...}) a
        value of HKCU\\Control Panel\\Colors, and the visual style on
        (`themed`, Wine's own) or off, the controls then drawn classic in
        the scheme's colours alone."""
        path = os.path.join(self.dir, "colours.reg")
        with open(path, "w", encoding="ascii") as reg:
            reg.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Colors]\n")
            for name, colour in colours.items():
                reg.write('"%s"="%d %d %d"\n' % ((name,) + tuple(colour)))
            reg.write("\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion"
                      "\\ThemeManager]\n\"ThemeActive\"=\"%d\"\n" % (1 if themed else 0))
        # Wine's drive Z: is the root of the file system.
        result = self.run("regedit", "/S", "Z:" + path.replace("/", "\\"))
        if result.returncode != 0:
            raise DesktopError("regedit %s failed" % path)


class Probe:
    """probe.exe, asked one question a line."""

    def __init__(self, session, path):
        self.process = subprocess.Popen(session.command(path), env=session.environment(),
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


class WindowsProgram(Driver):
    # Wine takes a while to start a program.
    TIMEOUT = 20.0

    def __init__(self, session, path, probe_path, *arguments, title=TITLE):
        super().__init__(session.desktop, title)
        # diapason.com starts the window and returns: its end says nothing.
        self.stays = not path.lower().endswith(".com")
        self.session = session
        self.child = self.desktop.launch("diapason", session.command(path, *arguments))
        self.probe = None
        try:
            self.probe = Probe(session, probe_path)
            # Of several windows open, the probe reads the one of this title.
            self.ask("choose " + title)
            self.info = wait_for(self._found, self.TIMEOUT, "the window on Windows' side")
            self.places = self.ask("places")
            self.window = wait_for(self._one_window, self.TIMEOUT,
                                   "the window %r on the display" % title)
            self.focus_window(self.window)
            self.wait_focused("txtNote")
        except BaseException:
            self.close()
            raise

    def _found(self):
        if self.stays and not self.child.running():
            raise DesktopError("diapason.exe exited:\n" + self.child.log())
        info = self.ask("window")
        return info if info.get("found") and info.get("title") == self.title else None

    def close(self):
        if self.probe is not None:
            self.probe.close()
        super().close()

    def ask(self, question):
        return self.probe.ask(question)

    # --- what the window answers

    def place(self, name):
        return self.places[name]

    def panel(self):
        return self.ask("panel")

    def text(self, name):
        return self.panel()[name]

    def focused_control(self):
        return self.ask("window")["focus"]

    def message_box(self):
        return self.ask("window")["box"]

    def round_trip(self):
        # An action that changes nothing, answered once the window's thread
        # has taken it.
        self.answer("idle")

    def answer(self, question):
        """One question of the probe's "ask", "click" or "settext"; its value."""
        reply = self.ask(question)
        if not reply.get("answered"):
            raise AssertionError("%r: no answer (%s)" % (question, reply))
        return reply["value"]

    # Ten questions a screen reader asks, as (what, the probe's line). A
    # name, a role, states and a value through the accessible object, Wine's
    # own for a standard control, made in the asking process, which asks the
    # window with messages; the others as messages sent to the control.
    SCREEN_READER_QUESTIONS = [
        ("a name", "ask name chkboucle"),
        ("a role", "ask role txtNote"),
        ("states", "ask states chkboucle"),
        ("a value", "ask value txtFreq"),
        ("a text", "ask text txtFreq"),
        ("a length", "ask length txtNote"),
        ("a check", "ask check chkboucle"),
        ("a button's state", "ask state optNote0"),
        ("the selection", "ask selection txtNote"),
        ("a caption", "ask text labelFreq"),
    ]

    def screen_reader_questions(self):
        """SCREEN_READER_QUESTIONS as (what, call): each returns the answer."""
        return [(what, lambda line=line: self.answer(line))
                for what, line in self.SCREEN_READER_QUESTIONS]

    # --- acting, as a screen reader does

    def activate(self, name):
        """The control pressed (BM_CLICK), as a screen reader's action does;
        during a tone the window answers, and takes it, once it has ended."""
        self.answer("click " + name)

    def set_text(self, name, text):
        """A box's text replaced (WM_SETTEXT), as a screen reader's action does."""
        self.answer("settext %s %s" % (name, text))

    # --- a screen reader's ears

    def listen(self):
        """From now on the probe hears the window's live-region changes and
        its focus events."""
        if not self.ask("listen").get("listening"):
            raise DesktopError("the probe could not listen to the window")

    def focused(self):
        """The controls that focus events said the focus was on since the
        last call, in order, once listening (None: not one of the window's)."""
        return self.ask("focused")

    def told(self):
        """The live-region changes heard since the last call, in order: each
        {"from": the control (liveRegion for the window's live region),
        "text": its text, "name": its accessible name, "invisible": its
        accessible's state says so}, read as the event came."""
        return self.ask("told")

    # --- the display

    def focus_window(self, window):
        self.xdotool("windowactivate", "--sync", window)

    def keyboard_to_box(self, box):
        # The window manager keeps the keyboard on the box above its owner.
        self.wait_focus(box)

    def keyboard_to_window(self):
        self.wait_focus(self.window)
