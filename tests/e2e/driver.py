# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the scenarios do to either window and hear from it.

Input goes through the X server as a person's would, the same for both
windows: xdotool moves the pointer to a control and clicks, or presses keys
in the window that has the keyboard focus. What is heard is in the
desktop's recording. How the window is read differs: the Qt window through
AT-SPI (program.py), the Win32 one through the probe (winprogram.py); each
says what its panel shows, which control has the focus, the message box
that is open, and when the window is idle again.
"""

import subprocess

import tones
from desktop import SAMPLE_RATE, DesktopError, wait_for
from screen import Screenshot

TITLE = "Calcul de fréquence"
MESSAGE_TITLE = "Diapason"
# How much of the recording, past the moment the window is idle again, is
# enough to hold the end of every tone it has played: the sink's latency and
# parec's, a few milliseconds each, with room to spare.
SETTLE_S = 0.3
# A silence longer than any between a tone and the tone of the input that
# waited for it (the output's report comes once the server has played the
# tone, and the next one is written at once), and than a string's or a
# conversion's wait: nothing more is coming.
QUIET_S = 0.5


def xdotool(desktop, *args, timeout=10.0):
    result = subprocess.run(["xdotool"] + [str(arg) for arg in args],
                            env=desktop.environment(), stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=timeout)
    if result.returncode != 0:
        raise DesktopError("xdotool %s: %s" % (" ".join(map(str, args)),
                                               result.stderr.decode(errors="replace")))
    return result.stdout.decode().strip()


def title_pattern(title):
    """A title as xdotool's extended regular expression matches it, whole."""
    return "^%s$" % "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in title)


class Driver:
    """The program on the desktop: `child`, its process; `window`, its X
    window once found. Subclasses give what reads the window."""

    # Waits for the window or for a value it shows.
    TIMEOUT = 10.0

    def __init__(self, desktop, title):
        self.desktop = desktop
        self.title = title
        self.recording = desktop.recording
        self.started_at = self.recording.position() if self.recording is not None else None
        self.child = None
        self.window = None

    # --- what each window answers

    def panel(self):
        """The six values the user sees, and the pressed preset."""
        raise NotImplementedError

    def focused_control(self):
        raise NotImplementedError

    def message_box(self):
        """The open message box as {"title", "texts", "buttons"}, or None."""
        raise NotImplementedError

    def round_trip(self):
        """Returns once the window has answered a question: what came to it
        before has been handled, or is waiting for a tone to end."""
        raise NotImplementedError

    def idle(self, timeout=None):
        """Returns once every tone asked for so far has ended and the window
        has taken the input that waited for it. The window keeps input that
        would run a handler while a tone sounds and takes it at the tone's
        end, so a tone then follows the last one within a few tens of
        milliseconds: QUIET_S of silence in the recording from this call on
        says nothing more is coming. A loop never ends by itself."""
        quiet = int(QUIET_S * SAMPLE_RATE)
        since = self.recording.position()
        wait_for(lambda: self.recording.silence_after(since, quiet) is not None,
                 self.TIMEOUT if timeout is None else timeout,
                 "%.1f s of silence" % QUIET_S)
        self.round_trip()

    def place(self, name):
        """Where the window has the control, in client-area pixels."""
        raise NotImplementedError

    def _search_conditions(self):
        """What, beside the title, tells this program's windows on the display."""
        return []

    # --- the process

    def close(self):
        if self.child is not None:
            self.desktop.forget(self.child)

    def log(self):
        return self.child.log() if self.child is not None else ""

    def wait_exit(self, timeout=None):
        """The program's exit status once it has ended by itself."""
        timeout = self.TIMEOUT if timeout is None else timeout
        try:
            return self.child.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("diapason still runs %.0f s after the close" % timeout) from None

    # --- the display

    def xdotool(self, *args):
        return xdotool(self.desktop, *args, timeout=self.TIMEOUT)

    def windows(self, title):
        """The visible top-level windows of this program with that title."""
        # --all: xdotool's default is to match any one of the conditions.
        result = subprocess.run(["xdotool", "search", "--all", "--onlyvisible"] +
                                self._search_conditions() + ["--name", title_pattern(title)],
                                env=self.desktop.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=self.TIMEOUT)
        return [int(window) for window in result.stdout.split()]

    def _one_window(self):
        windows = self.windows(self.title)
        return windows[0] if len(windows) == 1 else None

    def geometry(self, window=None):
        """Left, top, width, height of the client area on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", window or self.window)
        values = dict(line.split("=", 1) for line in out.splitlines())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focus_window(self, window):
        self.xdotool("windowfocus", "--sync", window)

    def wait_focus(self, window):
        """Until that window has the keyboard."""
        wait_for(lambda: self.xdotool("getwindowfocus") == str(window), self.TIMEOUT,
                 "the keyboard focus on window %d" % window)

    def request_close(self):
        """What a window manager sends when the user clicks the close button."""
        send_close_request(self.desktop.display, self.window)

    def origin(self, window=None):
        """Where the window's client area stands on the screen. (Of a window
        that a window manager has put in a frame, xdotool counts the frame's
        offset twice.)"""
        result = subprocess.run(["xwininfo", "-id", str(window or self.window)],
                                env=self.desktop.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=self.TIMEOUT)
        values = dict(line.strip().split(":", 1) for line in result.stdout.decode().splitlines()
                      if line.strip().startswith("Absolute upper-left"))
        if result.returncode != 0 or len(values) != 2:
            raise DesktopError("xwininfo: " + result.stderr.decode(errors="replace"))
        return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])

    def screenshot(self, window=None):
        """What the screen shows, read in the client-area pixels of the
        window, or of another one of the program's (a message box)."""
        return Screenshot(self.desktop, self.origin(window))

    def save_screenshot(self, path):
        subprocess.run(["/usr/bin/import", "-window", "root", path],
                       env=self.desktop.environment(), capture_output=True,
                       timeout=self.TIMEOUT, check=False)

    # --- acting, as a person does

    def centre(self, name):
        left, top, width, height = self.place(name)
        return left + width // 2, top + height // 2

    def click(self, name, button=1):
        x, y = self.centre(name)
        self.click_at(x, y, button)

    def click_at(self, x, y, button=1):
        # Motion and click go through the server in order, so the click lands
        # where the pointer went. (--sync would wait forever when the pointer
        # is already there.)
        self.xdotool("mousemove", "--window", self.window, x, y, "click", button)

    def point_at(self, name):
        x, y = self.centre(name)
        self.xdotool("mousemove", "--window", self.window, x, y)

    def key(self, *keys):
        self.xdotool("key", "--delay", 30, *keys)

    def type(self, text):
        self.xdotool("type", "--delay", 30, text)

    def select_all_in(self, name):
        """Clicks into a text box and selects its whole text."""
        self.click(name)
        self.key("ctrl+a")

    def keyboard_to_box(self, box):
        """Once the message box `box` (an X window) is up, the keyboard on it."""
        raise NotImplementedError

    def keyboard_to_window(self):
        """Once the box has closed, the keyboard back on the window."""
        raise NotImplementedError

    # --- reading

    def checked(self, name):
        panel = self.panel()
        return panel["preset"] == name if name not in panel else panel[name]

    def wait_panel(self, **expected):
        """Waits until the panel shows every value given; returns the panel."""
        seen = {}

        def shows():
            seen.update(self.panel())
            return all(seen.get(key) == value for key, value in expected.items()) and dict(seen)

        try:
            return wait_for(shows, self.TIMEOUT, "the window to show %r" % expected)
        except DesktopError as error:
            raise AssertionError("%s; it shows %r" % (error, seen)) from None

    def wait_focused(self, name):
        """Until the control `name` has the focus in the window."""
        seen = []

        def there():
            seen[:] = [self.focused_control()]
            return seen[0] == name

        try:
            wait_for(there, self.TIMEOUT, "the focus on " + name)
        except DesktopError as error:
            raise AssertionError("%s; it is on %s" % (error, seen)) from None

    # --- hearing

    def mark(self, settle=SETTLE_S):
        """A point in the recording after everything played so far has ended.

        Once the window is idle no tone is playing; the recording then gets
        the time to hold that tone's end (`settle` seconds: more on a sink
        that runs behind)."""
        self.idle()
        return self.recording.record_for(settle)

    def tones_since(self, start, settle=SETTLE_S):
        """Every tone from `start` until the window is idle again and the
        recording has caught up with it."""
        end = self.mark(settle)
        return tones.find_tones(self.recording.samples(start, end), SAMPLE_RATE)

    def wait_onsets(self, start, count, timeout=None):
        """Waits until `count` tones have begun since `start`; returns the
        position of the last onset. Scans only what is new at each poll."""
        min_gap = int(tones.MIN_GAP_MS * SAMPLE_RATE / 1000)
        state = {"scanned": start, "last": None, "onsets": []}

        def begun():
            end = self.recording.position()
            chunk = self.recording.samples(state["scanned"], end)
            for offset, value in enumerate(chunk):
                if value > tones.THRESHOLD or value < -tones.THRESHOLD:
                    index = state["scanned"] + offset
                    if state["last"] is None or index - state["last"] > min_gap:
                        state["onsets"].append(index)
                    state["last"] = index
            state["scanned"] = end
            return len(state["onsets"]) >= count

        try:
            wait_for(begun, self.TIMEOUT if timeout is None else timeout,
                     "%d tones to begin" % count)
        except DesktopError as error:
            raise AssertionError("%s; %d began" % (error, len(state["onsets"]))) from None
        return state["onsets"][count - 1]

    def start_loop(self):
        """Presses the loop toggle from silence; returns the recording's
        position before it and that of the loop's onset."""
        start = self.mark()
        self.click("chkboucle")
        return start, self.wait_onsets(start, 1)

    def silent_for(self, start, seconds):
        """The tones in `seconds` of recording from `start`, once recorded."""
        end = start + int(seconds * SAMPLE_RATE)
        self.recording.wait_until(end)
        return tones.find_tones(self.recording.samples(start, end), SAMPLE_RATE)


def send_close_request(display, window):
    """A WM_DELETE_WINDOW message, as the close button of a window manager
    sends it; no tool on the machine sends one without a window manager."""
    import ctypes

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise DesktopError("cannot open display " + display)
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event)):
            raise DesktopError("XSendEvent failed")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)
