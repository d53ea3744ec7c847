# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The timbre's choice in the Qt window: a context menu on the loudspeaker
and on the loop toggle, opened from the keyboard, read and driven through
AT-SPI as a screen reader does; the choice kept in the user's configuration
directory, which each test gives the program afresh."""

import configparser
import os
import shutil
import stat
import subprocess
import tempfile

from desktop import DesktopError, wait_for
import program
from program import CONTROLS, TIMEOUT, Atspi, GLib, states_of
import scenario
from scenario import Scenario

ITEMS = ["Son pur", "Son riche"]
MENU_ITEM_ROLES = (Atspi.Role.MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM)
FOCUS_EVENT = "object:state-changed:focused"
# Where the program keeps the choice, under XDG_CONFIG_HOME.
SETTINGS = os.path.join("Diapason", "Diapason.conf")


class StoredTimbre:
    """What both windows' tests share: the stored value, waited for."""

    def assertStored(self, expected):
        """The program writes as it handles the choice, after the action's reply."""
        seen = []

        def written():
            seen[:] = [self.stored()]
            return seen[0] == expected

        try:
            wait_for(written, self.program.TIMEOUT, "%r stored" % expected)
        except DesktopError as error:
            raise AssertionError("%s; stored: %r" % (error, seen)) from None


class TimbreTest(StoredTimbre, Scenario):
    starts_program = False

    def setUp(self):
        super().setUp()
        self.config = tempfile.mkdtemp(prefix="diapason-config-")
        self.addCleanup(shutil.rmtree, self.config, True)
        # Before the program starts: it asks then which events are heard.
        program._start_atspi(scenario.desktop)
        self.focus = []
        self.listener = Atspi.EventListener.new(self.focused)
        self.listener.register(FOCUS_EVENT)
        self.addCleanup(self.listener.deregister, FOCUS_EVENT)

    def launch(self, *arguments):
        return self.start(*arguments, environment={"XDG_CONFIG_HOME": self.config})

    def store(self, text):
        """The settings file as another run, or the user, left it."""
        path = os.path.join(self.config, SETTINGS)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)

    def stored(self):
        """The stored timbre, or None with no file or no key."""
        path = os.path.join(self.config, SETTINGS)
        if not os.path.exists(path):
            return None
        parser = configparser.ConfigParser()
        parser.read(path, encoding="utf-8")
        return parser.get("General", "timbre", fallback=None)

    def focused(self, event):
        if event.detail1 == 1:
            self.focus.append(event.source)

    def open_menu(self, control, keys):
        """The menu opened on `control` from the keyboard (`keys`): its items
        as (name, checked, accessible), in their order. A popup is none of
        the program's windows on the bus: a screen reader finds it by the
        focus its item takes, as here."""
        Atspi.Component.grab_focus(self.program.accessible(control))
        self.program.wait_focused(control)
        self.focus.clear()
        self.program.key(keys)
        context = GLib.MainContext.default()

        def item_focused():
            while context.iteration(False):
                pass
            return next((source for source in self.focus
                         if source.get_role() in MENU_ITEM_ROLES), None)

        try:
            item = wait_for(item_focused, TIMEOUT, "a menu item focused on " + control)
        except DesktopError as error:
            raise AssertionError("%s; focused: %s" % (error, [
                (source.get_role_name(), source.get_name()) for source in self.focus])) from None
        self.menu = item.get_parent()
        self.assertEqual(self.menu.get_role(), Atspi.Role.POPUP_MENU)
        items = []
        for index in range(self.menu.get_child_count()):
            child = self.menu.get_child_at_index(index)
            items.append((child.get_name(), Atspi.StateType.CHECKED in states_of(child), child))
        return items

    def menu_closed(self):
        try:
            return Atspi.StateType.SHOWING not in states_of(self.menu)
        except GLib.Error:
            # Gone with its window.
            return True

    def assertMenu(self, control, keys, checked):
        items = self.open_menu(control, keys)
        self.assertEqual([(name, on) for name, on, _ in items],
                         [(name, name == checked) for name in ITEMS], control)
        return {name: item for name, _, item in items}

    def choose(self, item):
        """The item's action, as a screen reader performs it; the menu closes."""
        names = [Atspi.Action.get_action_name(item, index)
                 for index in range(Atspi.Action.get_n_actions(item))]
        self.assertTrue(names, "the item has no action")
        self.assertTrue(Atspi.Action.do_action(item, 0), "the item refused its action %s" % names)
        wait_for(self.menu_closed, TIMEOUT, "the menu to close")

    def close_menu(self):
        self.program.key("Escape")
        wait_for(self.menu_closed, TIMEOUT, "the menu to close")

    def assertSounds(self, what):
        """The loudspeaker still plays the box's frequency for 200 ms."""
        start = self.program.mark()
        self.program.click("cmdBeep")
        heard = self.program.tones_since(start)
        self.assertTones(heard, [(440, 200)], what)

    def test_a_choice_is_kept_for_the_next_run(self):
        self.launch()
        self.assertIsNone(self.stored(), "stored before any choice")
        items = self.assertMenu("cmdBeep", "shift+F10", "Son pur")
        self.choose(items["Son riche"])
        self.assertStored("rich")
        # The loop toggle's menu, by the Menu key, shows the same choice.
        self.assertMenu("chkboucle", "Menu", "Son riche")
        self.close_menu()
        self.assertSounds("with the rich timbre chosen")
        panel = self.program.panel()

        self.launch()
        self.assertEqual(self.program.panel(), panel, "the window changed with the timbre")
        items = self.assertMenu("cmdBeep", "Menu", "Son riche")
        self.choose(items["Son pur"])
        self.assertStored("sine")
        self.launch()
        self.assertMenu("chkboucle", "shift+F10", "Son pur")
        self.close_menu()

    def test_the_command_line_sets_the_timbre_for_its_run_only(self):
        self.store("[General]\ntimbre=rich\n")
        self.launch("--timbre", "sine")
        self.assertMenu("cmdBeep", "shift+F10", "Son pur")
        self.close_menu()
        self.assertSounds("--timbre sine over a stored rich")
        self.assertEqual(self.stored(), "rich", "the run's timbre was stored")
        # The next run without it finds the stored one again.
        self.launch()
        self.assertMenu("chkboucle", "Menu", "Son riche")
        self.close_menu()

    def test_an_unknown_stored_value_is_the_pure_sine(self):
        for tag, text in [("nonsense", "[General]\ntimbre=loud\n"),
                          ("the menu's word", "[General]\ntimbre=riche\n"),
                          ("a list", "[General]\ntimbre=rich, sine\n"),
                          ("no key", "[General]\nother=rich\n"),
                          ("no ini", "\x00\xff garbage\n")]:
            with self.subTest(tag):
                self.store(text)
                self.launch()
                self.assertMenu("cmdBeep", "shift+F10", "Son pur")
                self.close_menu()
                self.assertSounds(tag)

    def test_an_unreadable_settings_file_is_the_pure_sine(self):
        if os.geteuid() == 0:
            # root reads a file whatever its mode: a directory in the file's
            # place is unreadable as settings for every user.
            os.makedirs(os.path.join(self.config, SETTINGS))
        else:
            self.store("[General]\ntimbre=rich\n")
            os.chmod(os.path.join(self.config, SETTINGS), 0)
        self.launch()
        self.assertMenu("cmdBeep", "shift+F10", "Son pur")
        self.close_menu()
        self.assertSounds("unreadable settings")

    def test_a_fifo_in_the_settings_place_is_neither_waited_on_nor_replaced(self):
        path = os.path.join(self.config, SETTINGS)
        os.makedirs(os.path.dirname(path))
        os.mkfifo(path)
        # The window comes within the launch's deadline: no writer is waited for.
        self.launch()
        items = self.assertMenu("cmdBeep", "shift+F10", "Son pur")
        self.choose(items["Son riche"])
        said = ("diapason : réglage non enregistré dans « %s » (ce n'est pas un fichier "
                "ordinaire) ; il vaut jusqu'à la fin de cette session\n" % path)
        wait_for(lambda: said in self.program.child.log(), TIMEOUT, "the line on stderr")
        items = self.assertMenu("chkboucle", "Menu", "Son riche")
        self.choose(items["Son pur"])
        # Heard: the second choice has been handled.
        self.assertSounds("after two choices that could not be stored")
        self.assertEqual(self.program.child.log().count("diapason : "), 1,
                         "said once: " + self.program.child.log())
        self.assertTrue(stat.S_ISFIFO(os.lstat(path).st_mode), "the FIFO was replaced")


# Where the Win32 window keeps the choice.
REGISTRY_KEY = "HKCU\\Software\\Diapason"


class WinTimbreTest(StoredTimbre, Scenario):
    """The same choice in the Win32 window: the context menu on the two
    controls, opened by the keyboard, and the system menu's two items,
    chosen by the keyboard; the choice kept in the prefix's registry. (Which
    item is checked only the window's process can read under Wine: the
    Win32 tests read it in process, tests/win32/wintimbremenutest.cpp.)"""

    window_kinds = ("win32",)
    starts_program = False

    def setUp(self):
        super().setUp()
        # The prefix lasts for the group: each test starts with no value.
        self.registry("delete", REGISTRY_KEY, "/f")
        self.addCleanup(self.registry, "delete", REGISTRY_KEY, "/f")

    def registry(self, *args):
        session = scenario.session
        return subprocess.run(session.command("reg", *args), env=session.environment(),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def stored(self):
        result = self.registry("query", REGISTRY_KEY, "/v", "Timbre")
        for line in result.stdout.decode(errors="replace").splitlines():
            words = line.split()
            if len(words) == 3 and words[0] == "Timbre" and words[1] == "REG_SZ":
                return words[2]
        return None

    def focus(self, name):
        """Tab until `name` has the focus, as the keyboard's user does."""
        for _ in CONTROLS:
            before = self.program.focused_control()
            if before == name:
                return
            self.program.key("Tab")
            wait_for(lambda: self.program.focused_control() != before, self.program.TIMEOUT,
                     "the focus to leave " + str(before))
        self.program.wait_focused(name)

    def menu_open(self):
        return self.program.ask("menu")["open"]

    def choose(self, opening, *keys):
        """Opens a menu (keys, or "system menu": the window's, as Alt+Space
        opens it where no window manager takes that key first), then presses
        `keys` in it; the menu closes."""
        if opening == "system menu":
            self.assertTrue(self.program.ask("system menu")["sent"])
        elif callable(opening):
            opening()
        else:
            self.program.key(opening)
        try:
            wait_for(self.menu_open, self.program.TIMEOUT, "a menu open by %s" % opening)
        except DesktopError as error:
            raise AssertionError(str(error)) from None
        self.program.key(*keys)
        wait_for(lambda: not self.menu_open(), self.program.TIMEOUT, "the menu to close")

    def test_a_menu_ended_says_the_focus_is_back_on_its_control(self):
        self.start()
        self.program.listen()
        for control, keys in (("cmdBeep", ["Escape"]), ("chkboucle", ["Up", "Return"])):
            with self.subTest(control):
                self.focus(control)
                self.program.idle()
                self.program.focused()
                self.choose("shift+F10", *keys)
                said = []

                def come():
                    said.extend(self.program.focused())
                    return control in said

                try:
                    wait_for(come, self.program.TIMEOUT, "a focus event on " + control)
                except DesktopError as error:
                    raise AssertionError("%s; said: %r" % (error, said)) from None
                self.program.idle()
                said.extend(self.program.focused())
                # Said last: where the screen reader is left.
                self.assertEqual(said[-1], control, said)
                self.assertEqual(self.program.focused_control(), control)

    def test_the_menus_choose_and_the_registry_keeps(self):
        self.start()
        self.assertIsNone(self.stored(), "stored before any choice")
        self.focus("cmdBeep")
        # Up from the menu's top, or from no item, is its last item: Son
        # riche; twice, Son pur.
        self.choose("shift+F10", "Up", "Return")
        self.assertStored("rich")
        self.choose("system menu", "Up", "Up", "Return")
        self.assertStored("sine")
        self.focus("chkboucle")
        self.choose("Menu", "Up", "Return")
        self.assertStored("rich")
        # Dismissed, a menu chooses nothing.
        self.choose("system menu", "Up", "Up", "Escape", "Escape")
        self.assertStored("rich")
        # The right button on the loudspeaker, and the keyboard in its menu.
        self.choose(lambda: self.program.click("cmdBeep", button=3), "Up", "Up", "Return")
        self.assertStored("sine")
        self.choose(lambda: self.program.click("cmdBeep", button=3), "Up", "Return")
        self.assertStored("rich")

        self.start()
        self.assertStored("rich")
        start = self.program.mark()
        self.program.click("cmdBeep")
        self.assertTones(self.program.tones_since(start), [(440, 200)], "after a restart")

    def test_the_access_letters_choose(self):
        self.start()
        self.focus("chkboucle")
        # Each letter away from the timbre in force, so that one that
        # chose nothing shows.
        for tag, opening, letter, stored in [("i in the context menu", "shift+F10", "i", "rich"),
                                             ("p in the system menu", "system menu", "p", "sine"),
                                             ("i in the system menu", "system menu", "i", "rich"),
                                             ("p in the context menu", "Menu", "p", "sine")]:
            with self.subTest(tag):
                self.choose(opening, letter)
                self.assertStored(stored)
