# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The Win32 window as it opens under Wine: title, client area, every
control's place at 96 and at 192 dpi as Windows has them, where each next
window opens, the message box's title bar, the console program that opens
the window, and every text readable in a light, a dark and a high-contrast
colour scheme."""

import hashlib
import subprocess
import time

import scenario
from design import BY_NAME, TEXT_PLACES, rgb
from desktop import wait_for
from driver import MESSAGE_TITLE, xdotool
from scenario import OPENING, Scenario
from screen import LEAST_STATE_CONTRAST, Legibility, pressed_changes

# name, place at 96 dpi, place at 192 dpi (client-area pixels: left, top,
# width, height), in Tab order; then the live region, no control of the
# design's.
PLACES = [
    ("txtNote", [8, 16, 49, 21], [16, 32, 98, 42]),
    ("cmdNoteToFreq", [64, 40, 25, 21], [128, 80, 50, 42]),
    ("labelNote", [0, 0, 73, 17], [0, 0, 146, 34]),
    ("labelFreq", [73, 0, 103, 13], [146, 0, 206, 26]),
    ("Label2", [168, 16, 17, 20], [336, 32, 34, 40]),
    ("chkBemol", [8, 40, 53, 25], [16, 80, 106, 50]),
    ("txtFreq", [96, 16, 65, 19], [192, 32, 130, 38]),
    ("cmdFreqToNote", [64, 16, 25, 21], [128, 32, 50, 42]),
    ("cmdBeep", [96, 48, 25, 17], [192, 96, 50, 34]),
    ("chkboucle", [136, 48, 25, 17], [272, 96, 50, 34]),
    ("optNote0", [192, 7, 17, 17], [384, 14, 34, 34]),
    ("optNote1", [192, 27, 17, 17], [384, 54, 34, 34]),
    ("optNote2", [192, 47, 17, 17], [384, 94, 34, 34]),
    ("optNote3", [216, 7, 17, 17], [432, 14, 34, 34]),
    ("optNote4", [216, 27, 17, 17], [432, 54, 34, 34]),
    ("optNote5", [216, 47, 17, 17], [432, 94, 34, 34]),
    # Where the results are told: shown to a screen reader, to the eye
    # nothing at any dpi.
    ("liveRegion", [0, 0, 0, 0], [0, 0, 0, 0]),
]


# How far a window cascades from the one before it: a title bar's height,
# whatever Wine's theme makes that, and no more than a few.
CASCADE_STEP = (15, 60)


def _wm_icon(program, window):
    """The pictures a window manager draws in the window's title bar."""
    return subprocess.run(["xprop", "-id", str(window), "_NET_WM_ICON"],
                          env=program.desktop.environment(), capture_output=True,
                          timeout=program.TIMEOUT).stdout.decode()


class WindowTest(Scenario):
    window_kinds = ("win32",)
    starts_program = False

    def check_window(self, dpi, client, column):
        program = self.program
        info = program.ask("window")
        self.assertEqual(info["dpi"], dpi)
        self.assertEqual(info["client"], client, "the client area as Windows has it")
        # The X window Wine maps under a window manager is the client area.
        self.assertEqual(list(program.geometry()[2:]), client, "the client area on the display")
        places = program.ask("places")
        for row in PLACES:
            with self.subTest(row[0]):
                self.assertEqual(places[row[0]], row[column])

    def test_at_96_dpi(self):
        program = self.start()
        self.check_window(96, [242, 69], 1)
        info = program.ask("window")
        self.assertEqual(info["title"], "Calcul de fréquence")
        self.assertEqual(info["focus"], "txtNote")
        self.assertIsNone(info["box"])
        self.assertEqual(program.panel(), OPENING)
        # Load converts nothing: the window opens in silence.
        self.assertSilent(program.tones_since(program.started_at), "the window's opening")

    def test_at_192_dpi_every_control_is_twice_as_large_in_its_place(self):
        session = scenario.session
        session.set_dpi(192)
        self.addCleanup(session.set_dpi, 96)
        self.start()
        self.check_window(192, [484, 138], 2)

    def test_the_note_caption_reads_whole_with_the_flat(self):
        session = scenario.session
        self.addCleanup(session.set_dpi, 96)
        for dpi, scale, least in [(96, 1, 75), (192, 2, 150)]:
            session.set_dpi(dpi)
            self.start()
            self.assertEqual(self.program.ask("window")["dpi"], dpi)
            self.assertFlatCaptionsWhole(scale, least)

    def test_the_reference_pitch_is_in_the_title(self):
        program = self.start("--a4", "442", title="Calcul de fréquence — la = 442 Hz")
        self.assertEqual(program.ask("window")["title"], "Calcul de fréquence — la = 442 Hz")
        self.assertEqual(program.panel()["txtFreq"], "442")

    def test_the_console_program_opens_the_window_and_returns(self):
        # As cmd.exe runs "diapason --a4 415": the window opens with the
        # options given, and the prompt comes back at once.
        program = self.start("--a4", "415", console=True,
                             title="Calcul de fréquence — la = 415 Hz")
        self.assertEqual(program.wait_exit(), 0)
        self.assertTrue(program.ask("window")["found"], "the window outlives the console program")
        # The window opens on that A4.
        self.assertEqual(program.panel(), dict(OPENING, txtFreq="415"))

    def start_another(self, a4):
        program = scenario.start_program("--a4", str(a4),
                                         title="Calcul de fréquence — la = %d Hz" % a4)
        self.addCleanup(program.close)
        return program

    def test_each_next_window_cascades_from_the_newest_within_the_screen(self):
        first = self.start()
        second = self.start_another(442)
        # The one used last is not the one opened last.
        first.focus_window(first.window)
        third = self.start_another(415)
        screen_width, screen_height = map(int, first.xdotool("getdisplaygeometry").split())
        places = [program.geometry() for program in (first, second, third)]
        left, top, width, height = places[0]
        # The first centred on the screen (its client area, below its title
        # bar: a few pixels low).
        self.assertLessEqual(abs(left + width / 2 - screen_width / 2), 2, places)
        self.assertLessEqual(abs(top + height / 2 - screen_height / 2), CASCADE_STEP[1], places)
        steps = [(after[0] - before[0], after[1] - before[1])
                 for before, after in zip(places, places[1:])]
        for right, down in steps:
            self.assertEqual(right, down, "as far right as down: %s" % places)
            self.assertTrue(CASCADE_STEP[0] <= right <= CASCADE_STEP[1],
                            "by a title bar's height: %s" % places)
        self.assertEqual(steps[0], steps[1], "the third from the second: %s" % places)
        for x, y, w, h in places:
            self.assertTrue(0 <= x and x + w <= screen_width and 0 <= y and
                            y + h <= screen_height, "on the screen: %s" % places)

    def test_the_message_box_has_the_programs_icon_in_its_title_bar(self):
        program = self.start()
        program.select_all_in("txtFreq")
        program.type("44a")
        boxes = wait_for(lambda: program.windows(MESSAGE_TITLE), program.TIMEOUT,
                         "the message box")
        box = wait_for(program.message_box, program.TIMEOUT, "the box in the window")
        # Still no icon in the box itself.
        self.assertEqual(box, {"title": MESSAGE_TITLE, "texts": ["Nombre erroné"],
                               "buttons": ["OK"]})
        # The window manager draws the same pictures as for the window, not
        # Wine's own for a window without one. (Wine answers no other
        # program's WM_GETICON: the display is where the icon is seen.)
        window_icon, box_icon = _wm_icon(program, program.window), _wm_icon(program, boxes[0])
        self.assertIn("Icon (", window_icon, "the window's icon on the display")
        self.assertEqual(hashlib.sha256(box_icon.encode()).hexdigest(),
                         hashlib.sha256(window_icon.encode()).hexdigest(),
                         "the box's icon on the display, the program's")
        program.keyboard_to_box(boxes[0])
        program.key("Return")
        wait_for(lambda: not program.windows(MESSAGE_TITLE), program.TIMEOUT, "the box to close")


# Colour schemes as Windows keeps a user's (HKCU\\Control Panel\\Colors).
# Wine's own, as a new prefix has it, with its light visual style on.
LIGHT = {
    "Window": (255, 255, 255), "WindowText": (0, 0, 0),
    "ButtonFace": (245, 245, 245), "ButtonText": (0, 0, 0),
    "ButtonHilight": (255, 255, 255), "ButtonLight": (227, 227, 227),
    "ButtonShadow": (166, 166, 166), "ButtonDkShadow": (106, 106, 106),
    "Background": (37, 111, 149), "GrayText": (166, 166, 166),
    "Hilight": (48, 150, 250), "HilightText": (255, 255, 255),
    "InfoWindow": (255, 255, 255), "InfoText": (0, 0, 0),
}
# White text on near-black windows and buttons.
DARK = {
    "Window": (16, 16, 16), "WindowText": (255, 255, 255),
    "ButtonFace": (32, 32, 32), "ButtonText": (255, 255, 255),
    "ButtonHilight": (96, 96, 96), "ButtonLight": (64, 64, 64),
    "ButtonShadow": (8, 8, 8), "ButtonDkShadow": (0, 0, 0),
    "Background": (0, 0, 0), "GrayText": (160, 160, 160),
    "Hilight": (0, 120, 215), "HilightText": (255, 255, 255),
    "InfoWindow": (32, 32, 32), "InfoText": (255, 255, 255),
}
# Yellow on black, as a high-contrast scheme has it: a text colour that
# reads on black and nearly vanishes on white.
HIGH_CONTRAST = {
    "Window": (0, 0, 0), "WindowText": (255, 255, 0),
    "ButtonFace": (0, 0, 0), "ButtonText": (255, 255, 0),
    "ButtonHilight": (255, 255, 255), "ButtonLight": (192, 192, 192),
    "ButtonShadow": (128, 128, 128), "ButtonDkShadow": (255, 255, 255),
    "Background": (0, 0, 0), "GrayText": (0, 255, 0),
    "Hilight": (0, 0, 255), "HilightText": (255, 255, 255),
    "InfoWindow": (0, 0, 0), "InfoText": (255, 255, 0),
}
# tag, the scheme, whether Wine's visual style is on
SCHEMES = [
    ("light", LIGHT, True),
    ("dark, classic", DARK, False),
    ("dark under Wine's light style", DARK, True),
    ("high contrast, classic", HIGH_CONTRAST, False),
]
NOTE_GROUND = rgb(BY_NAME["txtNote"].ground_colour)
FLAT_GROUND = rgb(BY_NAME["chkBemol"].ground_colour)
# A control repainted as the screen is read may show its face without its
# text yet: Wine now and then puts a paint on the screen in two steps.
SETTLE_S = 2.0


def legible_within(shoot, least):
    """The Legibility of what shoot() shows once its text stands out over
    `least` columns, or of the last one seen after SETTLE_S."""
    deadline = time.monotonic() + SETTLE_S
    while True:
        seen = Legibility(shoot())
        if seen.width >= least or time.monotonic() >= deadline:
            return seen
        time.sleep(0.05)


class ColourSchemeTest(Scenario):
    """Every text of the window and of its message box stands out from its
    ground in every scheme: where the design sets a control's colours it
    sets its text's with them, and leaves the rest to the scheme."""

    window_kinds = ("win32",)
    starts_program = False

    def test_every_text_reads_in_each_scheme(self):
        session = scenario.session
        self.addCleanup(session.set_colours, LIGHT, True)
        for tag, colours, themed in SCHEMES:
            with self.subTest(tag):
                session.set_colours(colours, themed)
                # No tooltip over the window: the pointer off it.
                xdotool(scenario.desktop, "mousemove", 0, 0)
                program = self.start()
                program.idle()
                shot = program.screenshot()
                # The frequency box on the scheme's ground, or the scheme did
                # not reach the program and nothing here would be shown.
                self.assertEqual(shot.pixel(100, 20), colours["Window"])
                for point in [(12, 20), (52, 20), (12, 33), (52, 33)]:
                    self.assertEqual(shot.pixel(*point), NOTE_GROUND, point)
                for point in [(9, 41), (59, 41), (9, 63), (59, 63)]:
                    self.assertEqual(shot.pixel(*point), FLAT_GROUND, point)
                for name, place, least in TEXT_PLACES:
                    seen = Legibility(shot.region(place))
                    self.assertGreaterEqual(seen.width, least,
                                            "%s in %s: the text %s" % (name, tag, seen))
                self.check_pressed_looks(program, tag)
                self.check_message_box(program, tag)
                self.check_chosen_string(program, tag)

    def check_pressed_looks(self, program, tag):
        places = {name: control.place for name, control in BY_NAME.items()}
        changes = pressed_changes(program, places,
                                  lambda: xdotool(scenario.desktop, "mousemove", 0, 0))
        for name, change in changes.items():
            print("figure: %s pressed in %s: %s" % (name, tag, change))
            with self.subTest(name):
                self.assertGreaterEqual(change.ratio, LEAST_STATE_CONTRAST,
                                        "%s pressed in %s: %s" % (name, tag, change))

    def check_message_box(self, program, tag):
        program.select_all_in("txtFreq")
        xdotool(scenario.desktop, "mousemove", 0, 0)
        program.type("44a")
        box = wait_for(lambda: program.windows(MESSAGE_TITLE), program.TIMEOUT,
                       "the message box")[0]
        wait_for(program.message_box, program.TIMEOUT, "the box in the window")
        program.idle()
        width, height = program.geometry(box)[2:]
        # "Nombre erroné" above its button, in the upper half.
        seen = legible_within(lambda: program.screenshot(box).region((0, 0, width, height // 2)),
                              40)
        self.assertGreaterEqual(seen.width, 40, "the message in %s: the text %s" % (tag, seen))
        program.keyboard_to_box(box)
        program.key("Return")
        wait_for(lambda: not program.windows(MESSAGE_TITLE), program.TIMEOUT, "the box to close")

    def check_chosen_string(self, program, tag):
        # Pressed in, the string shows the user's choice in colours the
        # window chooses: the classic drawing's pattern of the scheme's white
        # and face left a high-contrast scheme's yellow letter at 1.07 : 1,
        # Wine's style its white on its blue at 3.98 : 1.
        program.click("optNote1")
        xdotool(scenario.desktop, "mousemove", 0, 0)
        program.wait_panel(preset="optNote1")
        program.idle()
        left, top, width, height = BY_NAME["optNote1"].place
        # Inside the focus rectangle that the keyboard would show. The
        # string is repainted as the tone ends, which is when idle() returns.
        seen = legible_within(
            lambda: program.screenshot().region((left + 4, top + 4, width - 8, height - 8)), 4)
        self.assertGreaterEqual(seen.width, 4, "optNote1 pressed in %s: the text %s" % (tag, seen))
