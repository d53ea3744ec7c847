# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What the window looks like on screen, and what a screen reader tells of it."""

import unittest

from gi.repository import Atspi

import scenario
from design import TEXT_PLACES, rgb
from desktop import DesktopError, wait_for
from driver import xdotool
from program import BY_NAME, CONTROLS, PRESETS, ROLES, TIMEOUT
from scenario import Scenario
from screen import LEAST_STATE_CONTRAST, Legibility, luminance, pressed_changes

BACKGROUND_LEFT = (0x4C, 0x51, 0xA2)   # columns 0 to 41 of the background
BACKGROUND_FAR = (0x36, 0x3A, 0x71)    # where the gradient reaches column 255
LABEL_TEXT = rgb(BY_NAME["labelNote"].text_colour)
FLAT_GROUND = rgb(BY_NAME["chkBemol"].ground_colour)
NOTE_GROUND = rgb(BY_NAME["txtNote"].ground_colour)
# A row that no control covers, from edge to edge.
FREE_ROW = 67


def near(colour, expected, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def gradient_at(column):
    if column <= 41:
        return BACKGROUND_LEFT
    t = (column - 41) / (255 - 41)
    return tuple(a + (b - a) * t for a, b in zip(BACKGROUND_LEFT, BACKGROUND_FAR))


class LookTest(Scenario):
    def setUp(self):
        super().setUp()
        # Once the window is idle it has painted.
        self.program.mark()
        self.shot = self.program.screenshot()

    def pixels(self, name):
        return [pixel for row in self.shot.region(BY_NAME[name].place) for pixel in row]

    def test_background_gradient(self):
        shot = self.shot
        for column in (0, 20, 41, 60, 100, 150, 200, 241):
            with self.subTest(column=column):
                colour = shot.pixel(column, FREE_ROW)
                self.assertTrue(near(colour, gradient_at(column), 3),
                                "%s, expected about %s" % (colour, gradient_at(column)))
        # The same in every row: the column right of the presets is free top to bottom.
        column = set(shot.pixel(240, row) for row in range(69))
        self.assertEqual(len(column), 1, column)

    def test_label_colour_on_the_background(self):
        # Text edges blend with what is beneath; the most covered pixel of each
        # caption tells the colour it was drawn in.
        table = [
            ("labelNote", BY_NAME["labelNote"].place, None),
            ("labelFreq", BY_NAME["labelFreq"].place, None),
            ("Label2", BY_NAME["Label2"].place, None),
            # Right of the white square.
            ("chkBemol caption", (24, 40, 37, 25), FLAT_GROUND),
        ]
        for name, place, ground in table:
            with self.subTest(name):
                best = None
                for y, row in enumerate(self.shot.region(place)):
                    for x, colour in enumerate(row):
                        beneath = ground or tuple(round(c) for c in gradient_at(place[0] + x))
                        cover = (colour[0] - beneath[0]) / (LABEL_TEXT[0] - beneath[0])
                        if best is None or cover > best[0]:
                            best = (cover, colour, beneath)
                cover, colour, beneath = best
                self.assertGreater(cover, 0.6, "no caption drawn in %s" % name)
                drawn = tuple(round(b + (t - b) * cover) for t, b in zip(LABEL_TEXT, beneath))
                self.assertTrue(near(colour, drawn, 8), "%s: %s, expected %s (cover %.2f)" % (
                    name, colour, drawn, cover))

    def test_the_note_caption_reads_whole_with_the_flat(self):
        self.assertFlatCaptionsWhole(1, 75)

    def test_boxes_and_flat_ground(self):
        shot = self.shot
        # The note box's ground, clear of its border and of the centred text.
        for point in [(12, 20), (52, 20), (12, 33), (52, 33)]:
            self.assertEqual(shot.pixel(*point), NOTE_GROUND, point)
        # The flat box's own ground, to its corners.
        for point in [(9, 41), (59, 41), (9, 63), (59, 63)]:
            self.assertEqual(shot.pixel(*point), FLAT_GROUND, point)

    def test_pictures_on_their_buttons(self):
        table = [
            # button, a colour of its picture's ground, a colour of what it shows
            ("cmdNoteToFreq", (0xC7, 0xC8, 0xCD), (0x2D, 0x31, 0x6C)),
            ("cmdFreqToNote", (0xC7, 0xC8, 0xCD), (0x2D, 0x31, 0x6C)),
            ("cmdBeep", (0xD4, 0xD0, 0xC8), (0xFF, 0xFF, 0x00)),
            ("chkboucle", (0xCC, 0xCC, 0xCC), None),
        ]
        for name, ground, figure in table:
            with self.subTest(name):
                pixels = self.pixels(name)
                self.assertGreater(pixels.count(ground), 100, "picture ground of %s" % name)
                if figure is not None:
                    self.assertGreater(sum(near(p, figure, 12) for p in pixels), 10,
                                       "picture of %s" % name)
                else:
                    # Blue arrows on grey.
                    self.assertGreater(sum(p[2] - p[0] > 80 for p in pixels), 10)
        self.assertEqual(self.arrow_points("cmdNoteToFreq"), "right")
        self.assertEqual(self.arrow_points("cmdFreqToNote"), "left")

    def arrow_points(self, name):
        """Which way the dark arrow points: where its head, the tallest part, is."""
        region = self.shot.region(BY_NAME[name].place)
        heights = {}
        for row in region:
            for x, colour in enumerate(row):
                if near(colour, (0x2D, 0x31, 0x6C), 20):
                    heights[x] = heights.get(x, 0) + 1
        self.assertTrue(heights, "no arrow on %s" % name)
        left, right = min(heights), max(heights)
        # Centred on the face, as the picture is.
        width = BY_NAME[name].place[2]
        self.assertLessEqual(abs((left + right) - (width - 1)), 4, (name, left, right))
        head = max(heights, key=heights.get)
        return "right" if head > (left + right) / 2 else "left"

    def test_every_control_tells_a_screen_reader_what_it_is(self):
        program = self.program
        for control in CONTROLS:
            with self.subTest(control.name):
                accessible = program.accessible(control.name)
                name, description = accessible.get_name(), accessible.get_description()
                self.assertTrue(name or description, "neither name nor description")
                if control.tooltip is not None:
                    self.assertEqual(description, control.tooltip)
                self.assertEqual(name, control.accessible_name)
                if control.kind in ROLES:
                    self.assertEqual(accessible.get_role_name(), ROLES[control.kind])
                place = program.place_of(accessible)
                if control.name == "chkBemol":
                    # A check box reports the part that takes the click.
                    self.assertTrue(_inside(place, control.place), (place, control.place))
                else:
                    self.assertEqual(place, control.place)
        # The two-state controls are told as such, and are off; their "checked"
        # once pressed is read by the scenarios that press them.
        for name in ["chkBemol", "chkboucle"] + PRESETS:
            with self.subTest(name):
                self.assertIn(program.accessible(name).get_role_name(),
                              ("check box", "toggle button", "radio button"))
                self.assertNotIn(Atspi.StateType.CHECKED, program.states(name))


# Adwaita dark as a GNOME desktop hands it to Qt: Qt's GTK platform theme
# (qt6-gtk-platformtheme) reads the GTK theme's colours into the palette,
# and GTK_THEME picks the theme and its dark variant as the desktop's
# settings would. Nothing of the program is told it is under test.
DARK_DESKTOP = {"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"}


class DarkLookTest(Scenario):
    """The window on a dark desktop: every text reads on its ground."""

    starts_program = False

    def setUp(self):
        super().setUp()
        self.start(environment=DARK_DESKTOP)
        self.program.mark()
        self.shot = self.program.screenshot()

    def test_the_desktop_is_dark_and_the_design_grounds_stay(self):
        shot = self.shot
        # The frequency box on the scheme's own ground: dark, or the theme did
        # not reach the program and nothing here would be shown.
        self.assertLess(luminance(shot.pixel(100, 20)), 0.05, shot.pixel(100, 20))
        for point in [(12, 20), (52, 20), (12, 33), (52, 33)]:
            self.assertEqual(shot.pixel(*point), NOTE_GROUND, point)
        for point in [(9, 41), (59, 41), (9, 63), (59, 63)]:
            self.assertEqual(shot.pixel(*point), FLAT_GROUND, point)

    def test_every_text_stands_out_from_its_ground(self):
        for name, place, least in TEXT_PLACES:
            with self.subTest(name):
                seen = Legibility(self.shot.region(place))
                self.assertGreaterEqual(seen.width, least, "%s: the text %s" % (name, seen))


# tag, the desktop's environment. (GTK's HighContrast themes reach Qt 6.4's
# GTK platform theme as its light palette: the Qt window has no
# high-contrast scheme of the desktop's to be measured in.)
SCHEMES = [
    ("light", {}),
    ("dark", DARK_DESKTOP),
]


class PressedLookTest(Scenario):
    """A pressed string and the pressed loop toggle stand out from their
    released look in each scheme, as a state indicator must."""

    starts_program = False

    def test_a_pressed_string_and_toggle_differ_from_their_released_look(self):
        places = {name: BY_NAME[name].place for name in BY_NAME}
        for tag, environment in SCHEMES:
            program = self.start(environment=environment)
            changes = pressed_changes(program, places,
                                      lambda: xdotool(scenario.desktop, "mousemove", 0, 0))
            for name, change in changes.items():
                print("figure: %s pressed in %s: %s" % (name, tag, change))
                with self.subTest("%s in %s" % (name, tag)):
                    self.assertGreaterEqual(change.ratio, LEAST_STATE_CONTRAST, str(change))


class WindowTest(Scenario):
    """What the user meets by pointing at the controls and by resizing."""

    def test_each_tooltip_shows_its_exact_text(self):
        program = self.program
        # A tooltip opens below and right of the pointer and may cover the
        # next control, which then shows none: from right to left and from
        # the bottom up, the next control is never under the last tooltip.
        walk = sorted((control for control in CONTROLS if control.tooltip is not None),
                      key=lambda control: (-control.centre[0], -control.centre[1]))
        for control in walk:
            with self.subTest(control.name):
                program.point_at(control.name)
                seen = []

                def shown():
                    seen.append(program.tooltip())
                    return seen[-1] == control.tooltip

                try:
                    wait_for(shown, TIMEOUT, "the tooltip of %s" % control.name)
                except DesktopError:
                    self.fail("tooltips seen: %r" % sorted(set(map(str, seen))))

    def test_resizing_moves_and_stretches_nothing(self):
        program = self.program
        places = {control.name: program.place_of(program.accessible(control.name))
                  for control in CONTROLS}
        program.resize(400, 150)
        program.mark()
        self.assertEqual(program.geometry()[2:], (400, 150))
        shot = program.screenshot()
        # The background picture at its natural 280 x 74 from the corner; the
        # window's own ground beyond it.
        self.assertTrue(near(shot.pixel(279, FREE_ROW), gradient_at(279), 4),
                        shot.pixel(279, FREE_ROW))
        beyond = shot.pixel(280, FREE_ROW)
        self.assertFalse(near(beyond, gradient_at(280), 12), beyond)
        self.assertEqual(shot.pixel(100, 74), beyond)
        self.assertEqual(shot.pixel(399, 149), beyond)
        for size in [(400, 150), (150, 40)]:
            program.resize(*size)
            program.mark()
            for control in CONTROLS:
                with self.subTest(control.name, size=size):
                    self.assertEqual(program.place_of(program.accessible(control.name)),
                                     places[control.name])


def _inside(inner, outer):
    return (inner[0] >= outer[0] and inner[1] >= outer[1] and
            inner[0] + inner[2] <= outer[0] + outer[2] and
            inner[1] + inner[3] <= outer[1] + outer[3])

