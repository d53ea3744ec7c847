#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the session fuzzer's seed inputs into corpus/, one file per case.

The cases are the rows of the conversion tables, the presets, the refused
inputs, the loop and the odd texts a user can put into a box; the fuzzer starts
from them and mutates. Run it again after changing the cases or the input
format (described at the top of sessionfuzzer.cpp); it rewrites corpus/ whole.
"""

import pathlib
import shutil
import struct

EDIT_NOTE, EDIT_FREQ, CLICK_FLAT, NOTE_TO_FREQ, FREQ_TO_NOTE, BEEP = range(6)
PRESET, TICK, LOOP, QUEUE, MODAL_TICKS, CLOSE, FAIL = range(6, 13)

FAIL_TONE, FAIL_NOTE_WRITE, FAIL_FREQ_WRITE, FAIL_FLAT_CLICK, FAIL_MESSAGE = range(5)

REPLACE, PASTE, TYPE, DELETE = range(4)
LATIN1, UTF8, UTF16, UTF32 = range(4)


def payload(text, encoding):
    if isinstance(text, bytes):
        return text
    if encoding == LATIN1:
        return text.encode("latin-1")
    if encoding == UTF8:
        return text.encode("utf-8")
    if encoding == UTF16:
        return text.encode("utf-16-le", "surrogatepass")
    return b"".join(struct.pack("<I", ord(c)) for c in text)


def edit(box, text="", kind=REPLACE, encoding=LATIN1, position=0, count=0):
    out = bytes([box, kind | encoding << 2])
    if kind != REPLACE:
        out += bytes([position])
    if kind == DELETE:
        return out + bytes([count])
    data = payload(text, encoding)
    return out + bytes([len(data)]) + data


def note(text, **kw):
    return edit(EDIT_NOTE, text, **kw)


def freq(text, **kw):
    return edit(EDIT_FREQ, text, **kw)


def op(code, value=None):
    return bytes([code]) if value is None else bytes([code]) + struct.pack("<h", value)


def queued(action):
    return bytes([QUEUE]) + action


def utf32_raw(*values):
    return b"".join(struct.pack("<I", v) for v in values)


FLAT = op(CLICK_FLAT)

CASES = {
    # Note to frequency, flat box first where the row is a flat.
    "note-A4": note("A4"),
    "note-A4-flat": FLAT + note("A4"),
    "note-C0": note("C0"),
    "note-C0-flat": FLAT + note("C0"),
    "note-G0": note("G0"),
    "note-A0": note("A0"),
    "note-E3": note("E3"),
    "note-D4": note("D4"),
    "note-C4-flat": FLAT + note("C4"),
    "note-G9": note("G9"),
    "note-B9": note("B9"),
    "note-A45-cut": note("A45"),
    "note-lower-case": note("a4"),
    "note-H4": note("H4"),
    "note-Ab": note("Ab"),
    "note-4A": note("4A"),
    "note-lone-A": note("A"),
    "note-leading-blank": note(" A4"),
    "note-empty": note("", kind=DELETE, position=0, count=255),
    "note-typed-after-deleting-octave": note("", kind=DELETE, position=1, count=1)
    + note("5", kind=TYPE, position=1),
    "note-typed-key-by-key": note("", kind=DELETE, count=255) + note("G7", kind=TYPE),
    "note-flat-clicks": FLAT + FLAT + FLAT,
    "note-flat-click-invalid": note("x") + FLAT + freq("440"),
    "note-button": note("B9") + op(NOTE_TO_FREQ),
    # Frequency to note.
    **{f"freq-{f}": freq(f) for f in
       ["440", "0440", "466", "880", "262", "33", "31", "17", "15", "10", "3",
        "12544", "20000", "99999"]},
    # Just under a C.
    **{f"freq-below-C-{f}": freq(f) for f in
       ["1", "2", "16", "32", "64", "130", "254", "255", "261", "508", "509",
        "523", "65069", "65070", "66976"]},
    # Refused: quietly, or with the message.
    "freq-empty": freq("", kind=DELETE, count=255),
    "freq-too-long": freq("123456"),
    "freq-too-long-with-point": freq("1234.5"),
    "freq-letter": freq("44a"),
    "freq-negative": freq("-440"),
    "freq-fraction": freq("440.5"),
    "freq-blank": freq(" "),
    "freq-zero": freq("0"),
    "freq-zeros": freq("00000"),
    "freq-letters-typed": freq("", kind=DELETE, count=255) + freq("abc", kind=TYPE),
    "freq-466-flat-click-then-button": freq("466") + FLAT + op(FREQ_TO_NOTE),
    "freq-flat-click-then-440-then-button": FLAT + freq("440") + op(FREQ_TO_NOTE),
    # The tone request and its number conversion.
    "beep-440": op(BEEP),
    "beep-0": freq("0") + op(BEEP),
    "beep-half-down": freq("440.5") + op(BEEP),
    "beep-half-up": freq("441.5") + op(BEEP),
    "beep-beyond-int32": freq("2147483648") + op(BEEP),
    "beep-empty": freq("", kind=DELETE, count=255) + op(BEEP),
    # Presets, and indices no button has.
    **{f"preset-{i}": op(PRESET, i) for i in range(6)},
    "preset-after-A5": note("A5") + op(PRESET, 1),
    "preset-again": op(PRESET, 4) + op(PRESET, 4),
    "preset-minus-1": op(PRESET, -1),
    "preset-6": op(PRESET, 6),
    "preset-max": op(PRESET, 32767),
    "preset-min": op(PRESET, -32768),
    # The loop.
    "loop-on": op(TICK, 1) + op(TICK, 1),
    "loop-off": op(TICK, 0),
    "loop-2-is-off": op(TICK, 2),
    "loop-minus-1-is-off": op(TICK, -1),
    "loop-new-frequency": op(TICK, 1) + freq("880") + op(TICK, 1),
    "loop-silent-until-it-converts": freq("abc") + op(TICK, 1) + freq("220") + op(TICK, 1),
    "loop-released-while-playing": op(LOOP, 1) + queued(op(LOOP, 0)) + op(TICK, 1),
    "loop-events-waiting": op(LOOP, 1) + queued(freq("9", kind=TYPE, position=3))
    + queued(op(PRESET, 2)) + queued(op(BEEP)) + op(TICK, 1),
    "loop-tick-inside-tick": queued(op(TICK, 1)) + op(TICK, 1),
    "loop-close-while-waiting": op(LOOP, 1) + queued(op(CLOSE)) + queued(op(BEEP))
    + op(TICK, 1),
    # A tick whose waiting events show the message box, the toggle released
    # (2 is not pushed in): the box's own tick puts the timer to sleep, then
    # the window is closed under the first tick.
    "loop-modal-tick-sleeps-then-close": op(LOOP, 1) + queued(freq("44a")) + queued(op(CLOSE))
    + bytes([MODAL_TICKS, 1]) + op(TICK, 2),
    "loop-on-during-message": bytes([MODAL_TICKS, 3]) + op(LOOP, 1) + freq("440.5"),
    "close": op(CLOSE) + op(BEEP),
    # Run-time failures inside a conversion, the tone output and the message box.
    "fail-tone-in-conversion": bytes([FAIL, FAIL_TONE]) + note("C4"),
    "fail-tone-in-loop": op(LOOP, 1) + bytes([FAIL, FAIL_TONE]) + op(TICK, 1) + op(TICK, 1),
    "fail-cutting-the-note": bytes([FAIL, FAIL_NOTE_WRITE]) + note("A45") + note("A3"),
    "fail-writing-the-frequency": bytes([FAIL, FAIL_FREQ_WRITE]) + FLAT + freq("330"),
    "fail-writing-the-name": bytes([FAIL, FAIL_NOTE_WRITE]) + freq("466") + freq("440"),
    "fail-in-the-flat-click": bytes([FAIL, FAIL_FLAT_CLICK]) + freq("466") + freq("440"),
    "fail-in-the-message-box": bytes([FAIL, FAIL_MESSAGE]) + freq("44a") + freq("440"),
    "fail-in-a-preset": bytes([FAIL, FAIL_NOTE_WRITE]) + op(PRESET, 3) + op(PRESET, 3),
    # Texts no keyboard layout makes easy: other digits, surrogates, any value.
    "text-fullwidth-digits": freq("４４０", encoding=UTF8),
    "text-arabic-indic-digits": freq("٤٤٠", encoding=UTF8),
    "text-note-with-accent": note("É4", encoding=UTF8),
    "text-five-astral-code-points": freq("\U0001D7CE" * 5, encoding=UTF8),
    "text-six-astral-code-points": freq("\U0001D7CE" * 6, encoding=UTF8),
    "text-lone-surrogate": note("A\ud800", encoding=UTF16) + freq("\udc004", encoding=UTF16),
    "text-beyond-unicode": freq(utf32_raw(0x110000, 0x34), encoding=UTF32)
    + note(utf32_raw(0x41, 0xFFFFFFFF), encoding=UTF32),
    "text-invalid-utf8": freq(b"\xff\xc0\x80", encoding=UTF8)
    + note(b"A\xed\xa0\x80", encoding=UTF8),
    "text-nul": freq(b"44\x00", encoding=LATIN1) + note(b"\x00\x00", encoding=LATIN1),
    "text-paste-into-middle": freq("0", kind=PASTE, position=1) + note("#", kind=PASTE, position=1),
}


def main():
    corpus = pathlib.Path(__file__).resolve().parent / "corpus"
    shutil.rmtree(corpus, ignore_errors=True)
    corpus.mkdir()
    for name, data in CASES.items():
        (corpus / name).write_bytes(data)
    print(f"{len(CASES)} inputs in {corpus}")


if __name__ == "__main__":
    main()
