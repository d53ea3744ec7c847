# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window's design: every control's name, kind, place, texts and colours.

The table itself is C++ (src/app/windowdesign.h), which the windows are
built from; the build writes it as JSON into the build tree
(window-design.json), and DIAPASON_DESIGN_JSON names that file: CTest sets it
for the end-to-end tests, bench/run for the benchmarks. Without it nothing
here can find a control, so its absence is an error, not a fallback.
"""

import json
import os

VARIABLE = "DIAPASON_DESIGN_JSON"


class Control:
    """One control as the design places it, in client-area pixels at 96 dpi."""

    def __init__(self, entry):
        self.name = entry["name"]
        self.kind = entry["kind"]
        self.place = tuple(entry["place"])
        self.text = entry["text"]
        self.tooltip = entry["tooltip"] or None
        self.accessible_name = entry["accessibleName"]
        self.picture = entry["picture"] or None
        self.align = entry["align"]
        # "#RRGGBB", "system" or "transparent".
        self.text_colour = entry["textColour"]
        self.ground_colour = entry["groundColour"]

    @property
    def centre(self):
        left, top, width, height = self.place
        return left + width // 2, top + height // 2

    def __repr__(self):
        return "<%s %s at %s>" % (self.kind, self.name, self.place)


def _load():
    path = os.environ.get(VARIABLE)
    if not path:
        raise RuntimeError("%s is not set: it names the window-design.json that the build "
                           "writes into its tree" % VARIABLE)
    try:
        with open(path, encoding="utf-8") as source:
            return json.load(source)
    except OSError as error:
        raise RuntimeError("%s: %s (build the target diapason_design_table)" % (
            VARIABLE, error)) from None


_DESIGN = _load()

CLIENT_SIZE = (_DESIGN["clientWidth"], _DESIGN["clientHeight"])
# What the program plays: a conversion's tone, and a loop's piece.
TONE_MS = _DESIGN["conversionToneMs"]
PIECE_MS = _DESIGN["loopPieceMs"]
# In the order of the Tab key.
CONTROLS = [Control(entry) for entry in _DESIGN["controls"]]
BY_NAME = {control.name: control for control in CONTROLS}
# By button index.
PRESETS = [control.name for control in CONTROLS if control.kind == "PresetButton"]


def _inside(name, margin):
    left, top, width, height = BY_NAME[name].place
    return (left + margin, top + margin, width - 2 * margin, height - 2 * margin)


# Every text of the window, for the looks of both: what, where it stands
# (clear of borders), the least width of the text in pixels: more than the
# note box's caret, which is drawn in the scheme's text colour and stands out
# in any case.
TEXT_PLACES = [
    ("txtNote", _inside("txtNote", 3), 8),
    ("txtFreq", _inside("txtFreq", 3), 12),
    ("labelNote", BY_NAME["labelNote"].place, 40),
    ("labelFreq", (73, 0, 103, 12), 40),
    ("Label2", BY_NAME["Label2"].place, 8),
    # Right of the square.
    ("chkBemol", (24, 40, 37, 25), 20),
] + [(name, _inside(name, 3), 4) for name in PRESETS]


def rgb(colour):
    """A colour of the design as (red, green, blue); None for the system's
    colour or for none."""
    if not colour.startswith("#"):
        return None
    return tuple(int(colour[at:at + 2], 16) for at in (1, 3, 5))


def centre(name):
    """Where a click on the control lands: the middle of its place."""
    return BY_NAME[name].centre
