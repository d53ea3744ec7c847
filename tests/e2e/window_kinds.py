# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The two windows the scenarios run on, and what legitimately differs
between them: each scenario is written once, and where the windows follow
their own platform it reads the difference here.

- "qt": the Qt window (program.py), on X11 or Wayland, PulseAudio or PipeWire;
- "win32": the Win32 window under Wine (winprogram.py).
"""

from dataclasses import dataclass


@dataclass(frozen=True)
class WindowKind:
    name: str
    # The arrow keys among the strings, from the first string pressed: each
    # (key, the string that has the focus and is pressed after it). Qt moves
    # by the buttons' places, columns and rows (the strings stand in two
    # columns of three: optNote0 to optNote2, then optNote3 to optNote5);
    # Windows moves within a group of option buttons in its order, to the
    # next or the one before.
    string_arrows: tuple
    # Right from the low E (optNote0) with no string pressed: (the string
    # that has the focus after it, the one pressed or None). Qt's arrows only
    # move the focus there; Windows' select the option button they move to,
    # pressed or not before, as in any group of option buttons.
    right_from_none: tuple
    # Whether the message box tells the X window manager it is modal
    # (_NET_WM_STATE_MODAL): Qt's does; Wine's is modal on Windows' side
    # alone, its owner disabled.
    box_modal_on_x: bool


WINDOW_KINDS = {
    "qt": WindowKind(
        name="qt",
        string_arrows=(("Down", "optNote1"), ("Right", "optNote4"), ("Up", "optNote3"),
                       ("Left", "optNote0")),
        right_from_none=("optNote3", None),
        box_modal_on_x=True,
    ),
    "win32": WindowKind(
        name="win32",
        string_arrows=(("Down", "optNote1"), ("Right", "optNote2"), ("Up", "optNote1"),
                       ("Left", "optNote0")),
        right_from_none=("optNote1", "optNote1"),
        box_modal_on_x=False,
    ),
}
