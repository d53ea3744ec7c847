# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The real `diapason`, the Qt window, on a private desktop, used as a
person uses it.

Input goes through the X server as a person's would (driver.py). What the
window shows is read through AT-SPI, as a screen reader reads it, and from
screenshots. What it plays is in the desktop's recording.

On Wayland no client may send input to another one's window, nor learn
where it is: the program runs on Qt's Wayland platform, and everything is
done and read through AT-SPI, as a screen reader does (activate, set_text);
what it asks of the compositor is in its WAYLAND_DEBUG log.
"""

import json
import os

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from desktop import DesktopError, wait_for  # noqa: E402
import design  # noqa: E402
from driver import (MESSAGE_TITLE, SETTLE_S, TITLE, Driver, send_close_request,  # noqa: E402,F401
                    xdotool)
# What the window shows as it opens (Program.panel()): its design texts.
OPENING_PANEL = {
    "txtNote": design.BY_NAME["txtNote"].text,
    "txtFreq": design.BY_NAME["txtFreq"].text,
    "labelNote": design.BY_NAME["labelNote"].text,
    "labelFreq": design.BY_NAME["labelFreq"].text,
    "chkBemol": False,
    "chkboucle": False,
    "preset": None,
}

# Waits for the window or for a value it shows. A tone blocks the window for
# up to a second, so a value can take that long to come.
TIMEOUT = 10.0
# A call into the window is answered once its thread is free: after a tone of
# 1000 ms at the longest.
ATSPI_CALL_MS = 5000
# A call that opens the message box is answered once the box is closed:
# long enough for the call to reach the window, not waited for beyond.
UNANSWERED_CALL_MS = 500


SANITIZER_VARIABLES = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


# How the accessibility bus tells each kind of control. The toggle and the
# presets are two-state buttons, told by whichever two-state role the toolkit
# gives them.
ROLES = {"TextBox": "text", "PictureButton": "push button", "Label": "label",
         "CheckBox": "check box"}


# The window's controls in Tab order, by name, and the presets by index.
CONTROLS = design.CONTROLS
BY_NAME = design.BY_NAME
PRESETS = design.PRESETS

_atspi_started = False


def _start_atspi(desktop):
    global _atspi_started
    if _atspi_started:
        return
    # libatspi finds the accessibility bus through the session bus of this
    # process's environment, once: one desktop per test process.
    if desktop.display is not None:
        os.environ["DISPLAY"] = desktop.display
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = desktop.bus_address
    os.environ["AT_SPI_BUS_ADDRESS"] = desktop.a11y_address
    Atspi.init()
    Atspi.set_timeout(ATSPI_CALL_MS, ATSPI_CALL_MS)
    # Nothing here runs a main loop to hear change events: every read asks the
    # window itself.
    Atspi.get_desktop(0).set_cache_mask(Atspi.Cache.NONE)
    _atspi_started = True


def states_of(accessible):
    # The set's own bits: asking the set whether it holds a state fetches it
    # again from the window, a round trip each, which during a loop piece
    # costs a whole second.
    bits = accessible.get_state_set().states
    return {state for state in (Atspi.StateType.CHECKED, Atspi.StateType.FOCUSED,
                                Atspi.StateType.PRESSED, Atspi.StateType.MODAL,
                                Atspi.StateType.ACTIVE, Atspi.StateType.CHECKABLE,
                                Atspi.StateType.SHOWING)
            if bits & (1 << int(state))}


def _showing(accessible):
    """The leaves of an accessible tree that are on screen, as (role, name)."""
    found = []
    for index in range(accessible.get_child_count()):
        child = accessible.get_child_at_index(index)
        if Atspi.StateType.SHOWING not in states_of(child):
            continue
        if child.get_child_count() == 0:
            found.append((child.get_role_name(), child.get_name()))
        else:
            found.extend(_showing(child))
    return found


class Program(Driver):
    TIMEOUT = TIMEOUT

    def __init__(self, desktop, path, arguments=(), title=TITLE, environment=None):
        """The program started with `arguments`, its window found by `title`;
        `environment`: variables of the user's session it starts in (a
        desktop's colour scheme), beside those every test sets."""
        super().__init__(desktop, title)
        _start_atspi(desktop)
        # A sanitizer build reports where the test run says, like every
        # program the tests start.
        sanitizers = {name: os.environ[name] for name in SANITIZER_VARIABLES if name in os.environ}
        self.wayland = desktop.display_server == "wayland"
        # WAYLAND_DEBUG=1: every request to the compositor, logged on stderr.
        platform = ({"QT_QPA_PLATFORM": "wayland", "WAYLAND_DEBUG": "1"} if self.wayland
                    else {"QT_QPA_PLATFORM": "xcb"})
        self.child = desktop.launch("diapason", [path, *arguments], QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                                    **platform, **sanitizers, **(environment or {}))
        try:
            self.window = None
            if not self.wayland:
                self.window = wait_for(self._find_window, TIMEOUT, "the window " + repr(title))
            self.app, self.frame = wait_for(self._find_frame, TIMEOUT,
                                            "the window on the accessibility bus")
            self._accessibles = self._find_controls()
            self._actions = {}
            if not self.wayland:
                # No window manager runs here to give the new window the
                # keyboard focus as a desktop would, so we do what it does,
                # and wait until the window has taken it. (On Wayland the
                # headless compositor, with no keyboard, activates no window.)
                self.focus_window(self.window)
                wait_for(lambda: Atspi.StateType.ACTIVE in states_of(self.frame), TIMEOUT,
                         "the window to become active")
        except BaseException:
            self.close()
            raise

    # --- finding things

    def _find_window(self):
        if not self.child.running():
            raise DesktopError("diapason exited:\n" + self.child.log())
        return self._one_window()

    def _search_conditions(self):
        return ["--pid", str(self.child.pid)]

    def place(self, name):
        # The design's place: the window is laid out at 96 dpi here.
        return BY_NAME[name].place

    def _find_frame(self):
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            if app is None or app.get_process_id() != self.child.pid:
                continue
            for frame_index in range(app.get_child_count()):
                frame = app.get_child_at_index(frame_index)
                # Found once every control is on the bus with it.
                if (frame is not None and frame.get_name() == self.title and
                        frame.get_child_count() >= len(CONTROLS)):
                    return app, frame
        return None

    def _find_controls(self):
        """Each control, found by what a screen reader tells apart: the tooltip
        for the controls that have one, the place for the labels."""
        children = [self.frame.get_child_at_index(i) for i in range(self.frame.get_child_count())]
        found = {}
        for control in CONTROLS:
            for child in children:
                if control.tooltip is not None:
                    match = child.get_description() == control.tooltip
                else:
                    match = (child.get_role_name() == "label" and
                             self.place_of(child)[:2] == control.place[:2])
                if match:
                    found[control.name] = child
                    break
        return found

    def place_of(self, accessible):
        """Where the window says a control is, in client-area pixels."""
        # Screen extents on both sides: window-relative ones are not
        # reported relative to the window by every toolkit.
        frame = self.frame.get_extents(Atspi.CoordType.SCREEN)
        extents = accessible.get_extents(Atspi.CoordType.SCREEN)
        return extents.x - frame.x, extents.y - frame.y, extents.width, extents.height

    def accessible(self, name):
        if name not in self._accessibles:
            raise AssertionError("no control on the accessibility bus for %s (%s)" % (
                name, BY_NAME[name].tooltip or "label at %s" % (BY_NAME[name].place[:2],)))
        return self._accessibles[name]

    # --- reading, as a screen reader does

    def text(self, name):
        """What the control shows: a box's text, a label's caption."""
        accessible = self.accessible(name)
        if BY_NAME[name].kind == "TextBox":
            return Atspi.Text.get_text(accessible, 0, -1)
        return accessible.get_name()

    def states(self, name):
        return states_of(self.accessible(name))

    def checked(self, name):
        return Atspi.StateType.CHECKED in self.states(name)

    def screen_reader_questions(self):
        """Ten questions a screen reader asks, as (what, call): each returns
        the answer."""
        note = self.accessible("txtNote")
        toggle = self.accessible("chkboucle")
        return [
            ("a name", lambda: toggle.get_name()),
            ("a role", lambda: note.get_role()),
            ("states", lambda: self.states("chkboucle")),
            ("a text", lambda: self.text("txtFreq")),
            ("a length", lambda: Atspi.Text.get_character_count(note)),
            ("a character", lambda: Atspi.Text.get_text_at_offset(
                note, 0, Atspi.TextBoundaryType.CHAR).content),
            ("the caret", lambda: Atspi.Text.get_caret_offset(note)),
            ("a place", lambda: toggle.get_extents(Atspi.CoordType.WINDOW).width),
            ("a description", lambda: note.get_description()),
            ("a child", lambda: self.frame.get_child_at_index(0).get_role()),
        ]

    def focused_control(self):
        for name in BY_NAME:
            if name in self._accessibles and Atspi.StateType.FOCUSED in self.states(name):
                return name
        return None

    def panel(self):
        """The six values the user sees, and the pressed preset."""
        pressed = [name for name in PRESETS if self.checked(name)]
        return {
            "txtNote": self.text("txtNote"),
            "txtFreq": self.text("txtFreq"),
            "labelNote": self.text("labelNote"),
            "labelFreq": self.text("labelFreq"),
            "chkBemol": self.checked("chkBemol"),
            "chkboucle": self.checked("chkboucle"),
            "preset": pressed[0] if len(pressed) == 1 else pressed or None,
        }

    def round_trip(self):
        # An action that changes nothing (a window scrolled to shows what it
        # showed), answered once the window's thread has taken it.
        try:
            Atspi.Component.scroll_to(self.frame, Atspi.ScrollType.ANYWHERE)
        except GLib.Error:
            pass

    def dialogs(self):
        """The program's other windows on the accessibility bus (message boxes)."""
        found = []
        for index in range(self.app.get_child_count()):
            child = self.app.get_child_at_index(index)
            if child is not None and child.get_name() != self.title:
                found.append(child)
        return found

    def message_box(self):
        """The box's title, its texts and its buttons, as a screen reader
        finds them on screen; whatever else shows in it, under "others"."""
        dialogs = self.dialogs()
        if not dialogs:
            return None
        if len(dialogs) > 1:
            raise AssertionError("%d boxes open" % len(dialogs))
        box = {"title": dialogs[0].get_name(), "texts": [], "buttons": []}
        for role, name in _showing(dialogs[0]):
            if role == "label":
                box["texts"].append(name)
            elif role == "push button":
                box["buttons"].append(name)
            else:
                box.setdefault("others", []).append((role, name))
        return box

    def tooltip(self):
        """The text of the tooltip on screen, or None."""
        for index in range(self.app.get_child_count()):
            child = self.app.get_child_at_index(index)
            if (child is not None and child.get_role_name() == "tool tip" and
                    Atspi.StateType.SHOWING in states_of(child)):
                return child.get_name()
        return None

    # --- acting, as a person does

    def resize(self, width, height):
        """As a window manager does when the user drags the window's edge."""
        self.xdotool("windowsize", "--sync", self.window, width, height)

    def keyboard_to_box(self, box):
        # A window manager keeps the keyboard on a modal box whatever is
        # clicked beneath it; none runs here, so we hand it over.
        self.focus_window(box)

    def keyboard_to_window(self):
        # The toolkit gives its window the keyboard back as the box closes.
        pass

    # --- acting, as a screen reader does

    def activate(self, name, action=None):
        """The control's accessible action, by name: by default Press for a
        button, Toggle for a check box (its only one but SetFocus)."""
        # Each question waits while a tone plays: the names are asked once,
        # so that during a loop the action is one call, answered in one gap.
        if name not in self._actions:
            accessible = self.accessible(name)
            self._actions[name] = [Atspi.Action.get_action_name(accessible, index)
                                   for index in range(Atspi.Action.get_n_actions(accessible))]
        names = self._actions[name]
        if action is None:
            action = next((n for n in names if n in ("Press", "Toggle")), None)
        if action not in names:
            raise AssertionError("%s has no action %s: %s" % (name, action, names))
        Atspi.Action.do_action(self.accessible(name), names.index(action))

    def set_text(self, name, text, answered=True):
        """Replaces a box's text, as a screen reader's editable text does.
        answered=False for a text that opens the message box: the window
        answers once the box is closed, so the call is not waited for."""
        accessible = self.accessible(name)
        if answered:
            if not Atspi.EditableText.set_text_contents(accessible, text):
                raise AssertionError("%s refused the text %r" % (name, text))
            return
        Atspi.set_timeout(UNANSWERED_CALL_MS, UNANSWERED_CALL_MS)
        try:
            Atspi.EditableText.set_text_contents(accessible, text)
        except GLib.Error:
            pass  # no reply in time: the box is open
        finally:
            Atspi.set_timeout(ATSPI_CALL_MS, ATSPI_CALL_MS)

    # --- the window on screen

    def screenshot(self):
        if self.wayland:
            raise DesktopError("no screenshot of a Wayland client")
        return super().screenshot()

    def save_screenshot(self, path):
        self.screenshot().save(path)

    def wayland_requests(self):
        """The requests the program made of the compositor, from its
        WAYLAND_DEBUG log: (object, request, arguments) in order."""
        found = []
        for line in self.child.log().splitlines():
            # "[ 403276.960]  -> xdg_toplevel@14.set_app_id("io.github...")"
            at = line.find(" -> ")
            if at < 0:
                continue
            call = line[at + 4:].strip()
            target, _, rest = call.partition(".")
            request, _, arguments = rest.partition("(")
            found.append((target, request, arguments.rstrip(")")))
        return found

    # --- hearing

    def streams(self):
        """The program's playback streams as the sound server lists them
        (`pactl list sink-inputs`), each with its index, its client and its
        properties. The server answers while the window is busy."""
        listed = self.desktop.pactl("--format=json", "list", "sink-inputs")
        if listed is None:
            raise DesktopError("pactl list sink-inputs failed")
        pid = str(self.child.pid)
        return [stream for stream in json.loads(listed)
                if stream["properties"].get("application.process.id") == pid]
