# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Orca, the screen reader itself, beside the window: what it speaks as the
user types, presses a string, moves in a box's text, leaves a box and moves
the focus while the loop plays.

Orca runs on the desktop's display and buses with settings of its own (a
private directory of preferences; speech on, no braille, no sounds of its
own) and speaks through a speech-dispatcher of its own, started here, whose
only voice writes each text to a file. What Orca speaks is heard from Orca's
own record of it, the "SPEECH OUTPUT" lines that it logs for every text it
hands to speech, written out line by line as they come; its debug log says
what else it did. Both, with speech-dispatcher's file, are in a failure's
report. Orca, speech-dispatcher and its voice are stopped after each row,
and the row fails if any of them is left.
"""

import os
import re
import shutil
import signal
import subprocess
import sys

from desktop import SAMPLE_RATE, DesktopError, wait_for
import scenario
from scenario import Scenario
import tones

# Sanity deadlines: Orca speaks within a few tenths of a second of an event;
# during a loop the window takes a key at the end of a piece (one second)
# and answers Orca's many questions in the next.
START_S = 20.0
SPEAK_S = 8.0
STOP_S = 5.0
# What speech-dispatcher's voice does with a text: appended to a file, one
# line each, as printf's argument (the module quotes $DATA for the shell).
VOICE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {spoken}"
GenericLanguage "en" "en" "utf-8"
AddVoice "en" "MALE1" "text"
"""
# No autospawn: a speech-dispatcher that a client starts leaves our process
# groups, so only the one started here may serve.
SPEECHD_CONF = """\
DisableAutoSpawn
AddModule "text" "sd_generic" "text.conf"
DefaultModule text
LogLevel 3
LogDir "{logs}"
"""
# Orca's own customizations, loaded as it starts (orca-customizations.py in
# its preferences): its debug log written line by line, and its speech
# record, the "speech" log that it writes every spoken text to, sent to a
# file that is written out at each line.
CUSTOMIZATIONS = """\
import logging

from orca import debug, settings

settings.enableSpeech = True
settings.enableSound = False
settings.enableBraille = False
settings.enableBrailleMonitor = False
debug.debugFile.reconfigure(line_buffering=True)
_record = logging.FileHandler({speech!r}, encoding="utf-8")
_record.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(_record)
"""
# "SPEECH OUTPUT: 'text'", then a voice and the voice's settings for some.
SPEECH_LINE = re.compile(r"^SPEECH OUTPUT: '(.*?)'(?: voice=\S+)? ?(?:\{[^{}]*\})?$")
# What Orca says as it starts: it listens from then on.
STARTED = "Screen reader on."
# Orca on the note box, as the window opens: its label, its text, its tooltip.
ON_NOTE_BOX = ["Note A0 à G9 text.", "A4.",
               "A = la ;  B = si ... G = sol ; 4 ; 5 ; 6... pour l'octave."]
# What Orca's debug log says of an application whose calls fail.
DEAD = re.compile(r"is dead|\[DEAD\]|Timeout was reached|timed out", re.IGNORECASE)
# The processes that Orca and speech-dispatcher run, by the names the kernel
# gives them (15 characters at most), which pgrep -x matches.
READER_PROCESSES = ("orca", "speech-dispatch", "sd_generic", "xkbcomp")


class ScreenReader:
    """Orca and the speech-dispatcher that it speaks through, on the desktop."""

    def __init__(self, desktop, name):
        self.desktop = desktop
        self.root = os.path.join(desktop.root, name)
        self.spoken = os.path.join(self.root, "spoken.txt")
        self.speech = os.path.join(self.root, "speech.log")
        self.debug = os.path.join(self.root, "debug.log")
        self.prefs = os.path.join(self.root, "prefs")
        self.orca = None
        self.speechd = None

    def start(self):
        os.makedirs(self.prefs)
        # speech-dispatcher reads $XDG_CONFIG_HOME/speech-dispatcher.
        config = os.path.join(self.desktop.home, ".config", "speech-dispatcher")
        os.makedirs(os.path.join(config, "modules"), exist_ok=True)
        with open(os.path.join(config, "speechd.conf"), "w") as out:
            out.write(SPEECHD_CONF.format(logs=self.root))
        with open(os.path.join(config, "modules", "text.conf"), "w") as out:
            out.write(VOICE_CONF.format(spoken=self.spoken))
        with open(os.path.join(self.prefs, "orca-customizations.py"), "w") as out:
            out.write(CUSTOMIZATIONS.format(speech=self.speech))
        self.speechd = self.desktop.launch("speechd", ["speech-dispatcher", "--run-single",
                                                       "--timeout", "0"])
        socket = os.path.join(self.desktop.runtime_dir, "speech-dispatcher", "speechd.sock")

        def listening():
            if not self.speechd.running():
                raise DesktopError("speech-dispatcher exited:\n" + self.speechd.log())
            return os.path.exists(socket)

        wait_for(listening, START_S, "speech-dispatcher to listen")
        self.orca = self.desktop.launch("orca", alone(["orca", "--user-prefs", self.prefs,
                                                       "--debug-file", self.debug]))

        def started():
            if not self.orca.running():
                raise DesktopError("orca exited:\n" + self.orca.log())
            return STARTED in self.said()

        wait_for(started, START_S, "Orca to start")

        # Speech is on: what Orca says reaches speech-dispatcher's voice.
        def voiced():
            try:
                with open(self.spoken, encoding="utf-8") as text:
                    return STARTED in text.read().splitlines()
            except FileNotFoundError:
                return False

        wait_for(voiced, START_S, "Orca's first words to reach speech-dispatcher's voice")

    def said(self, since=0):
        """What Orca has spoken, each text as it gave it to speech, from the
        `since`th on."""
        try:
            with open(self.speech, encoding="utf-8") as record:
                lines = record.read().splitlines()
        except FileNotFoundError:
            return []
        texts = []
        for line in lines:
            # A text of more than one line is kept as it is.
            match = SPEECH_LINE.match(line)
            texts.append(match.group(1).strip() if match is not None else line)
        return texts[since:]

    def mark(self):
        return len(self.said())

    def wait_said(self, expected, since, what):
        """Until Orca has spoken `expected` (texts in that order, others
        between them) since `since`; returns what it spoke."""
        def spoken():
            heard = self.said(since)
            return heard if _in_order(expected, heard) else None

        try:
            return wait_for(spoken, SPEAK_S, what)
        except DesktopError as error:
            raise AssertionError("%s: Orca spoke %r, expected %r in that order" % (
                error, self.said(since), expected)) from None

    def debug_lines(self):
        try:
            with open(self.debug, encoding="utf-8", errors="replace") as log:
                return log.read().splitlines()
        except FileNotFoundError:
            return []

    def report(self):
        parts = []
        for title, path in (("Orca's speech", self.speech), ("speech-dispatcher's voice",
                                                            self.spoken)):
            try:
                with open(path, encoding="utf-8", errors="replace") as text:
                    parts.append("--- %s\n%s" % (title, text.read()))
            except FileNotFoundError:
                parts.append("--- %s: none" % title)
        lines = self.debug_lines()
        parts.append("--- Orca's debug log, its last 300 lines\n" + "\n".join(lines[-300:]))
        return "\n".join(parts)

    def stop(self):
        """Orca and speech-dispatcher stopped, each with its process group;
        fails if a process of theirs is left."""
        if self.orca is not None:
            self.desktop.forget(self.orca)
        if self.speechd is not None:
            # Told alone first, it ends its voice's process and reaps it;
            # its group goes after it.
            self.speechd.process.terminate()
            try:
                self.speechd.process.wait(STOP_S)
            except subprocess.TimeoutExpired:
                pass
            self.desktop.forget(self.speechd)
        groups = [child.pid for child in (self.orca, self.speechd) if child is not None]
        self.orca = self.speechd = None
        # speech-dispatcher's voice ends once speech-dispatcher has.
        left = {}

        def ended():
            left.clear()
            left.update(_reader_processes(self.desktop, groups))
            return not left

        try:
            wait_for(ended, STOP_S, "the screen reader's processes to end")
        except DesktopError:
            pass
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if left:
            raise AssertionError("left running after the screen reader stopped: %s" % ", ".join(
                "%d %s" % (pid, name) for pid, name in left.items()))


def alone(argv):
    """argv in a PID namespace of its own, with its own /proc: Orca refuses to
    start where it sees another Orca of its user (pgrep -u UID -x orca), and
    there it sees none but itself, whatever else runs on the machine, and
    touches nothing of anyone else's. It ends when its namespace's parent
    does (--kill-child). A user who is not root maps itself to root in a
    user namespace of its own to make one."""
    namespace = ["--pid", "--fork", "--mount-proc", "--kill-child"]
    if os.geteuid() != 0:
        namespace = ["--user", "--map-root-user"] + namespace
    return ["unshare"] + namespace + argv


class Decoy:
    """A process named orca, as another Orca of the same user would be, for
    as long as a row runs: the row must not see it."""

    def __init__(self, desktop):
        path = os.path.join(desktop.root, "decoy", "orca")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy("/bin/sleep", path)
        self.process = subprocess.Popen([path, "600"], stdin=subprocess.DEVNULL,
                                        start_new_session=True)

    def stop(self):
        self.process.kill()
        self.process.wait()


def _in_order(expected, heard):
    at = 0
    for text in heard:
        if at < len(expected) and text == expected[at]:
            at += 1
    return at == len(expected)


def _pgrep(*args):
    result = subprocess.run(["pgrep", *args], stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=10)
    return [int(pid) for pid in result.stdout.split()]


def _reader_processes(desktop, groups):
    """The processes of the screen reader's groups, and those anywhere of
    its kinds that run in this desktop's environment (a server started
    outside the groups), by pid, with their names."""
    found = {}
    for group in groups:
        for pid in _pgrep("-g", str(group)):
            found[pid] = _name(pid)
    found = {pid: name for pid, name in found.items() if _running(pid)}
    marker = ("HOME=" + desktop.home).encode()
    for name in READER_PROCESSES:
        for pid in _pgrep("-x", name):
            try:
                with open("/proc/%d/environ" % pid, "rb") as environ:
                    if marker in environ.read().split(b"\0") and _running(pid):
                        found[pid] = name
            except OSError:
                pass
    return found


def _running(pid):
    """Whether the process runs: a zombie has ended, whether or not its
    parent has reaped it (an orphan's may stay where nothing reaps)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(") ", 1)[1][0] != "Z"
    except (OSError, IndexError):
        return False


def _name(pid):
    try:
        with open("/proc/%d/comm" % pid) as comm:
            return comm.read().strip()
    except OSError:
        return "?"


# What Orca's key echo says as a modifier goes down.
MODIFIER_ECHO = {"ctrl": "left control"}

# Steps of a row: ("keys", key...) pressed, ("type", text) typed,
# ("chord", modifier, key) the key pressed once Orca has echoed the modifier
# held down (else, on a busy machine, the key may reach the box before Orca
# has taken it: Qt's bridge waits a tenth of a second for Orca's answer, and
# Orca that is still speaking the modifier then reads the caret's move as a
# character's rather than a word's),
# ("focus", control) waited for, ("panel", {values}) waited for, ("orca",
# [text...]) waited for from Orca since its last such step (Orca speaks only
# the last of focus moves that come together).
ON_FREQ_BOX = ["Fréquence text.", "440 selected.", "fréquence en hertz."]
TO_FREQ_BOX = [("keys", "Tab", "Tab", "Tab"), ("focus", "txtFreq"), ("orca", ON_FREQ_BOX)]
ON_BUTTON = "convertir la fréquence en note push button."
ON_BEEP = "écouter la note obtenue (HP système de l'ordinateur) push button."
MENU_ITEM = "Son pur checked."
TO_BEEP = [("keys", *["Tab"] * 5), ("focus", "cmdBeep"), ("orca", [ON_BEEP])]

# Each row from the window as it opens, Orca on the note box: what is done,
# what Orca speaks from the row's start on (these texts in this order, others
# between them allowed), what it must not speak (any text holding one of
# these, whatever the case), and what it speaks once only.
ROWS = [
    ("a note typed: its note and frequency, after the keys' echo",
     [("keys", "ctrl+a"), ("type", "C4"), ("panel", {"txtFreq": "262"})],
     ["C", "4", "do 4, 262 Hz"], [], ["do 4, 262 Hz"]),
    ("a burst of typing: the last result, once",
     TO_FREQ_BOX + [("type", "440"), ("panel", {"txtNote": "A4"})],
     ON_FREQ_BOX + ["4", "la 4, 440 Hz"], ["do -2", "fa 1"], ["la 4, 440 Hz"]),
    ("466 typed, then E4 in the note box: each result with its flat",
     TO_FREQ_BOX + [("type", "466"), ("panel", {"txtNote": "B4", "chkBemol": True}),
                    ("orca", ["si 4 bémol, 466 Hz"]), ("keys", *["shift+Tab"] * 3),
                    ("focus", "txtNote"), ("type", "E4"), ("panel", {"txtFreq": "311"})],
     ON_FREQ_BOX + ["si 4 bémol, 466 Hz", "mi 4 bémol, 311 Hz"], ["do -2", "sol 1"],
     ["si 4 bémol, 466 Hz", "mi 4 bémol, 311 Hz"]),
    ("the low E string pressed: its note and frequency",
     [("keys", *["Tab"] * 7), ("focus", "optNote0"),
      ("orca", ["E check box not checked.", "mi grave (guitare)"]), ("keys", "space"),
      ("panel", {"preset": "optNote0", "txtFreq": "165"})],
     ["E check box not checked.", "space", "mi 3, 165 Hz"], [], ["mi 3, 165 Hz"]),
    ("the loudspeaker pressed: the result it plays",
     TO_BEEP + [("keys", "space")],
     [ON_BEEP, "space", "la 4, 440 Hz"], [], ["la 4, 440 Hz"]),
    ("Escape from the timbre's menu: back on the loudspeaker, said, and a key there heard",
     TO_BEEP + [("keys", "shift+F10"), ("orca", [MENU_ITEM]), ("keys", "Escape"),
                ("focus", "cmdBeep"), ("orca", [ON_BEEP]), ("keys", "space")],
     [ON_BEEP, MENU_ITEM, ON_BEEP, "space", "la 4, 440 Hz"], [], ["la 4, 440 Hz"]),
    # These moves in a box once froze the window under Orca's questions.
    # Orca tells a caret's move by the last key it has seen: each move is
    # spoken before the next key. (The note box's caret is at its end as the
    # window opens: End moves nothing there.)
    ("End, Ctrl+Left, Ctrl+Right in the note box: the word read, the window still converting",
     [("keys", "End"), ("chord", "ctrl", "Left"), ("orca", ["A4"]),
      ("chord", "ctrl", "Right"), ("orca", ["A4"]), ("keys", "BackSpace"), ("type", "5"),
      ("panel", {"txtNote": "A5", "txtFreq": "880"})],
     ["A4", "A4", "la 5, 880 Hz"], [], []),
    # End takes back the selection that Tab made: that is told.
    ("End, Ctrl+Left, Ctrl+Right in the frequency box: the same",
     TO_FREQ_BOX + [("keys", "End"), ("orca", ["Text unselected."]),
                    ("chord", "ctrl", "Left"), ("orca", ["440"]), ("chord", "ctrl", "Right"),
                    ("orca", ["440"]),
                    ("keys", "BackSpace"), ("panel", {"txtFreq": "44", "txtNote": "F1"})],
     ON_FREQ_BOX + ["Text unselected.", "440", "440", "fa 1, 44 Hz"], [], []),
    # Orca's flat review key (KP_Subtract) goes to Orca first; typed during
    # the first digit's tone, it never reaches the box, and the second digit
    # is taken at the tone's end.
    ("4 and the flat review key, twice, during a tone: the box takes the digits only",
     TO_FREQ_BOX + [("keys", "4", "KP_Subtract", "4", "KP_Subtract"),
                    ("panel", {"txtFreq": "44", "txtNote": "F1"})],
     ON_FREQ_BOX, ["Nombre erroné"], []),
    ("a box left by Tab, and entered and left again: no unselection told",
     TO_FREQ_BOX + [("keys", "Tab"), ("focus", "cmdFreqToNote"), ("orca", [ON_BUTTON]),
                    ("keys", "shift+Tab"), ("focus", "txtFreq"), ("orca", ["Fréquence text."]),
                    ("keys", "Tab"), ("focus", "cmdFreqToNote"), ("orca", [ON_BUTTON])],
     ON_FREQ_BOX + [ON_BUTTON, "Fréquence text.", ON_BUTTON], ["unselected"], []),
]


class OrcaTest(Scenario):
    # Orca starts first: the window asks at its start what is listened to.
    starts_program = False

    def setUp(self):
        super().setUp()
        self.reader = None
        # Another Orca of the same user on the machine stops none of ours.
        decoy = Decoy(scenario.desktop)
        self.addCleanup(decoy.stop)

    def start_reader(self, name):
        """Orca, then the window, Orca on its note box; both stopped after
        the test, the reader checked for what it leaves."""
        reader = ScreenReader(scenario.desktop, name)
        self.reader = reader
        self.addCleanup(reader.stop)
        reader.start()
        self.start()
        reader.wait_said(ON_NOTE_BOX, 0, "Orca on the note box")
        return reader

    def stop_reader(self):
        """The window and the reader stopped; both kept for a failure's
        report, which comes once the row has ended."""
        if self.program is not None:
            self.program.close()
        if self.reader is not None:
            self.reader.stop()

    def report_failure(self):
        super().report_failure()
        if self.reader is not None:
            sys.stderr.write(self.reader.report() + "\n")

    def run_steps(self, steps):
        program = self.program
        since = self.reader.mark()
        for step, *arguments in steps:
            if step == "keys":
                program.key(*arguments)
            elif step == "type":
                program.type(*arguments)
            elif step == "chord":
                modifier, key = arguments
                program.xdotool("keydown", modifier)
                try:
                    self.reader.wait_said([MODIFIER_ECHO[modifier]], since,
                                          "Orca to echo %s" % modifier)
                    since = self.reader.mark()
                    program.key(key)
                finally:
                    program.xdotool("keyup", modifier)
            elif step == "focus":
                program.wait_focused(*arguments)
            elif step == "panel":
                program.wait_panel(**arguments[0])
            elif step == "orca":
                self.reader.wait_said(arguments[0], since, "Orca to speak %r" % arguments[0])
                since = self.reader.mark()
            else:
                raise ValueError(step)

    def test_what_orca_speaks_of_each_action(self):
        for index, (tag, steps, expected, never, once) in enumerate(ROWS):
            with self.subTest(tag):
                # A row's Orca is stopped before the next one's starts: Orca
                # will not start beside another one.
                try:
                    reader = self.start_reader("reader-%d" % index)
                    since = reader.mark()
                    self.run_steps(steps)
                    reader.wait_said(expected, since, tag)
                    # Anything more would have come with what has come.
                    self.program.idle()
                    heard = reader.said(since)
                    sys.stderr.write("%s: Orca spoke %r\n" % (tag, heard))
                    for word in never:
                        self.assertEqual([text for text in heard if word in text.lower()], [],
                                         "%s: Orca spoke %r" % (tag, heard))
                    for text in once:
                        self.assertEqual(heard.count(text), 1, "%s: Orca spoke %r" % (tag, heard))
                finally:
                    self.stop_reader()

    def test_the_focus_moved_during_the_loop_is_spoken(self):
        reader = self.start_reader("reader-loop")
        program = self.program
        program.key(*["Tab"] * 6)
        program.wait_focused("chkboucle")
        reader.wait_said(["lecture en boucle check box not checked."], 0, "Orca on the toggle")
        start = program.mark()
        program.key("space")
        onset = program.wait_onsets(start, 1)
        # Into the second piece.
        program.recording.wait_until(onset + SAMPLE_RATE * 11 // 10)
        since = reader.mark()
        debug_since = len(reader.debug_lines())
        pressed_at = program.recording.position()
        program.key("Tab")
        heard = reader.wait_said(["E check box not checked."], since, "Orca on the string")
        spoken_at = program.recording.position()
        sys.stderr.write("the Tab during the loop: Orca spoke %r %.2f s after the key\n" % (
            heard, (spoken_at - pressed_at) / SAMPLE_RATE))
        # A move of the focus waits for no piece: spoken in the piece it was
        # pressed in.
        self.assertLess(spoken_at, onset + 2 * SAMPLE_RATE, "the Tab waited for the piece")
        self.assertTrue(program.checked("chkboucle"), "the loop ended before Orca spoke")
        program.click("chkboucle")
        program.wait_panel(chkboucle=False)
        end = program.mark()
        loop = tones.find_tones(program.recording.samples(start, end), SAMPLE_RATE)
        self.assertEqual(len(loop), 1, tones.describe(loop))
        # Orca spoke while the loop sounded.
        self.assertGreater(start + loop[0].end, spoken_at, tones.describe(loop))
        complaints = [line for line in reader.debug_lines()[debug_since:] if DEAD.search(line)]
        self.assertEqual(complaints, [], "Orca's debug log during the loop")
