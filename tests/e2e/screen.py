# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""What either window shows on screen: a screenshot read in client-area
pixels, and how far a text stands out from its ground, measured as
accessibility guidelines measure it (relative luminance, the contrast
ratio from 1, the same colour, to 21, black on white)."""

import subprocess

from desktop import DesktopError

TIMEOUT = 10.0
# The least contrast of a text against its ground that reads.
LEAST_CONTRAST = 4.5


class Screenshot:
    """The whole screen, read in client-area coordinates of the window."""

    def __init__(self, desktop, origin):
        result = subprocess.run(["/usr/bin/import", "-window", "root", "ppm:-"],
                                env=desktop.environment(), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TIMEOUT)
        if result.returncode != 0:
            raise DesktopError("import: " + result.stderr.decode(errors="replace"))
        self.data = result.stdout
        self.width, self.height, self._offset, self._scale = _parse_ppm(self.data)
        self.origin = origin

    def pixel(self, x, y):
        sx, sy = self.origin[0] + x, self.origin[1] + y
        step = 3 if self._scale == 1 else 6
        at = self._offset + (sy * self.width + sx) * step
        if self._scale == 1:
            return tuple(self.data[at:at + 3])
        return tuple(self.data[at + 2 * i] for i in range(3))

    def region(self, place):
        left, top, width, height = place
        return [[self.pixel(x, y) for x in range(left, left + width)]
                for y in range(top, top + height)]

    def save(self, path):
        subprocess.run(["/usr/bin/convert", "ppm:-", path], input=self.data, timeout=TIMEOUT,
                       check=False, capture_output=True)


def _parse_ppm(data):
    # "P6 <width> <height> <maxval>" then the pixels, one blank after maxval.
    fields = []
    at = 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6":
        raise DesktopError("import gave no binary PPM")
    maxval = int(fields[3])
    return int(fields[1]), int(fields[2]), at + 1, 1 if maxval < 256 else 2


def _linear(channel):
    value = channel / 255
    return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4


def luminance(colour):
    r, g, b = (_linear(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(one, other):
    lighter, darker = sorted((luminance(one), luminance(other)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


class Legibility:
    """How a text stands out in `rows` of pixels that hold it and its ground:
    `ground`, what most of them show (along a label the window's gradient
    changes a little, which the text's own contrast dwarfs); `best`, its
    pixel that stands out most, and `ratio`, that pixel's contrast; `width`,
    the columns from the first to the last that stand out by LEAST_CONTRAST
    (a text, not a caret's or a border's line)."""

    def __init__(self, rows):
        pixels = [p for row in rows for p in row]
        self.ground = max(set(pixels), key=pixels.count)
        columns = {x for row in rows for x, p in enumerate(row)
                   if contrast(p, self.ground) >= LEAST_CONTRAST}
        self.best = max(pixels, key=lambda p: contrast(p, self.ground))
        self.ratio = contrast(self.best, self.ground)
        self.width = max(columns) - min(columns) + 1 if columns else 0

    def __str__(self):
        return "stands out from %s over %d columns, its best pixel %s at %.2f : 1" % (
            self.ground, self.width, self.best, self.ratio)


def text_columns(rows):
    """The first and the last column of `rows` that hold a light text on a
    dark ground, or a dark one on a light ground: where the column's
    lightest pixel stands out from its darkest by LEAST_CONTRAST (a text no
    taller than the rows leaves its ground above or below it in every
    column); None when none does. Unlike Legibility, this holds however much
    of the rows the text covers."""
    columns = [x for x in range(len(rows[0]))
               if contrast(max((row[x] for row in rows), key=luminance),
                           min((row[x] for row in rows), key=luminance)) >= LEAST_CONTRAST]
    return (columns[0], columns[-1]) if columns else None


# The least contrast of a control's look pressed against its look released:
# a state indicator's, as the accessibility guidelines ask of one.
LEAST_STATE_CONTRAST = 3.0
# The controls whose state is their look, and the band of their edge left
# out (the bevel and the focus rectangle, which show no state).
PRESSABLE = ("optNote1", "chkboucle")
EDGE = 3


def _ground(rows):
    pixels = [p for row in rows for p in row]
    return max(set(pixels), key=pixels.count)


class StateChange:
    """How a control's face changes from released to pressed: the colour
    most of each shows inside its edge, and the contrast between the two."""

    def __init__(self, released_rows, pressed_rows):
        self.released = _ground(released_rows)
        self.pressed = _ground(pressed_rows)
        self.ratio = contrast(self.released, self.pressed)

    def __str__(self):
        return "released %s, pressed %s: %.2f : 1" % (self.released, self.pressed, self.ratio)


def pressed_changes(program, places, pointer_away):
    """Each PRESSABLE control's StateChange, measured on the screen: shot
    released, then pressed by a click (a string, and the loop toggle, whose
    loop then sounds), then released again (the loop stopped).
    pointer_away() takes the pointer off the window, whose hovered control
    would show that instead."""
    def inner(shot, name):
        left, top, width, height = places[name]
        return shot.region((left + EDGE, top + EDGE, width - 2 * EDGE, height - 2 * EDGE))

    pointer_away()
    program.idle()
    released = program.screenshot()
    program.click("optNote1")
    program.wait_panel(preset="optNote1")
    program.click("chkboucle")
    program.wait_panel(chkboucle=True)
    pointer_away()
    program.round_trip()
    pressed = program.screenshot()
    program.click("chkboucle")
    program.wait_panel(chkboucle=False)
    return {name: StateChange(inner(released, name), inner(pressed, name)) for name in PRESSABLE}
