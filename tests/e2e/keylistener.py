# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A screen reader's key listener, a process of its own beside the window.

    /usr/bin/python3 keylistener.py TITLE [--questions N] [--consume KEYSYM...]

It listens to every key as Orca does: through the AT-SPI registry, for
presses and releases under every combination of modifiers, synchronously
and able to consume them, so that the toolkit holds each key until the
listener has answered. Before it answers, it asks N questions (30 by
default, as Orca asks of the focused object and its neighbours) of the
window named TITLE; the keys named by --consume it consumes, every other
one it lets through. Like Orca it listens to the focus and the windows'
activations too: a toolkit asks at its start which events are listened to,
and hands its keys to the registry only when some are. So it starts before
the program, and finds the window at the first key.

It writes one line of JSON for each key it has answered, once it has
answered: the key ("key", its keysym's name, "press" or "release"), whether
it consumed it, when the registry called and when the listener answered
(CLOCK_MONOTONIC, ns), its slowest question (ms) and any question that
failed. The first line, {"listening": true}, says that it listens.
keylistener.Listener (below) starts it on a desktop and reads it.
"""

import json
import os
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

import pyatspi  # noqa: E402

from desktop import DesktopError, wait_for  # noqa: E402

QUESTIONS = 30


def _window_named(title):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        for frame_index in range(app.get_child_count() if app is not None else 0):
            frame = app.get_child_at_index(frame_index)
            if frame is not None and frame.get_name() == title and frame.get_child_count() > 0:
                return frame
    return None


def _questions(frame, count):
    """`count` questions of the kinds a screen reader asks as a key comes:
    names, roles, states, descriptions, places, and the boxes' lengths, of
    the window's controls in turn."""
    children = [frame.get_child_at_index(i) for i in range(frame.get_child_count())]
    boxes = [child for child in children if child.get_role() == Atspi.Role.TEXT]
    kinds = [
        lambda i: children[i % len(children)].get_name(),
        lambda i: children[i % len(children)].get_role(),
        lambda i: children[i % len(children)].get_state_set().states,
        lambda i: children[i % len(children)].get_description(),
        lambda i: children[i % len(children)].get_extents(Atspi.CoordType.WINDOW).width,
        lambda i: Atspi.Text.get_character_count(boxes[i % len(boxes)]),
    ]
    return [(lambda i=i: kinds[i % len(kinds)](i)) for i in range(count)]


def main(argv):
    title = argv[1]
    count = QUESTIONS
    consume = set()
    rest = argv[2:]
    while rest:
        option = rest.pop(0)
        if option == "--questions":
            count = int(rest.pop(0))
        elif option == "--consume":
            while rest and not rest[0].startswith("--"):
                consume.add(rest.pop(0))
        else:
            raise SystemExit("keylistener: unknown option " + option)
    Atspi.set_timeout(5000, 5000)
    # Every question goes to the window: nothing is answered from a cache.
    Atspi.get_desktop(0).set_cache_mask(Atspi.Cache.NONE)
    asking = []

    def find():
        frame = _window_named(title)
        if frame is not None:
            asking.extend(_questions(frame, count))

    def told(event):
        # The window found as it takes the focus, ahead of its first key.
        if not asking:
            find()

    def heard(event):
        called = time.monotonic_ns()
        slowest = 0.0
        failed = []
        if not asking:
            find()
            if not asking:
                failed.append("no window named %r" % title)
        for question in asking:
            asked = time.monotonic_ns()
            try:
                question()
            except GLib.Error as error:
                failed.append(str(error))
            slowest = max(slowest, (time.monotonic_ns() - asked) / 1e6)
        name = event.event_string if event.event_string else str(event.hw_code)
        consumed = name in consume
        line = {"key": name, "hw": event.hw_code,
                "kind": "press" if event.type == pyatspi.KEY_PRESSED_EVENT else "release",
                "consumed": consumed, "called": called, "answered": time.monotonic_ns(),
                "slowest_ms": slowest, "failed": failed}
        sys.stdout.write(json.dumps(line) + "\n")
        sys.stdout.flush()
        return consumed

    pyatspi.Registry.registerEventListener(told, "focus:",
                                           "object:state-changed:focused", "window:activate")
    pyatspi.Registry.registerKeystrokeListener(
        heard, mask=pyatspi.allModifiers(),
        kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
        synchronous=True, preemptive=True)
    sys.stdout.write(json.dumps({"listening": True}) + "\n")
    sys.stdout.flush()
    pyatspi.Registry.start()


class Listener:
    """The listener started on `desktop` for the window named `title`, before
    the program; stopped with the desktop unless stopped before."""

    def __init__(self, desktop, title, questions=QUESTIONS, consume=()):
        self._desktop = desktop
        argv = [sys.executable, os.path.abspath(__file__), title,
                "--questions", str(questions)]
        if consume:
            argv += ["--consume", *consume]
        self.child = self._desktop.launch("keylistener", argv)
        wait_for(self._listening, 20.0, "the key listener to listen")

    def _lines(self):
        lines = []
        for text in self.child.log().splitlines():
            if text.startswith("{"):
                try:
                    lines.append(json.loads(text))
                except ValueError:
                    pass  # a line half written
        return lines

    def _listening(self):
        if not self.child.running():
            raise DesktopError("the key listener exited:\n" + self.child.log())
        return any(line.get("listening") for line in self._lines())

    def answered(self):
        """Every key answered so far, in order."""
        return [line for line in self._lines() if "key" in line]

    def errors(self):
        """What the listener wrote that is not a key's line (a traceback)."""
        return [text for text in self.child.log().splitlines() if not text.startswith("{")]

    def stop(self):
        self._desktop.forget(self.child)


if __name__ == "__main__":
    main(sys.argv)
