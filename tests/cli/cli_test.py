#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on the command line: one table of arguments -> standard
output, standard error (a pattern) and exit status, run on the built
program with no display (DISPLAY and WAYLAND_DISPLAY unset) and no sound
server (PULSE_SERVER names a socket that does not exist). The Windows
console program's lines end with CR LF, the table's with a line feed.

Expected values are worked out by hand from A4 and twelve equal semitones,
f = A4 x 2^(n/12), never with the program's own formula.

Usage: cli_test.py PROGRAM
       cli_test.py LAUNCHER [LAUNCHER_ARGUMENT...] PROGRAM
(the second for a program that runs under another, as the Windows build's
console program runs under Wine)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

OK, REFUSED, USAGE, WRITE_ERROR, NO_DISPLAY = 0, 1, 2, 3, 4
HELP = r"voir « diapason --help »$"
UNWRITTEN = r"^diapason : erreur d'écriture sur la sortie standard$"
NO_WINDOW = (r"^diapason : aucun affichage \(ni X11 ni Wayland\) pour ouvrir la fenêtre ; "
             r"--note et --freq répondent sans fenêtre$")
FRENCH = {"LC_ALL": "fr_FR.UTF-8"}
FULL_DISK = {"stdout": "/dev/full"}
# A pipe whose reader has gone before the answer comes (`| head -c0`).
CLOSED_PIPE = {"stdout": "closed pipe"}
# The Windows console program copied alone into a folder of its own, without
# diapason.exe, the window program it starts (a Windows row).
ALONE = {"alone": True, "windows": True}
# Why a tone is silent, said by the Windows programs (the Linux build's way
# is its logging category, the window's end-to-end tests): with no sound
# server there, Wine's waveOut has no device to open.
SOUND_LOG = {"DIAPASON_SOUND_LOG": "1", "windows": True}
# What a pipe from the Windows console program is decoded in: the console's
# output code page, and with no console, as under Wine here, the OEM code
# page of the locale Wine takes from LC_ALL, as `type` in cmd.exe and
# PowerShell's capture read it. The Linux program writes UTF-8.
WINE_OEM_CODE_PAGES = {"C.UTF-8": "cp437", "en_US.UTF-8": "cp437", "fr_FR.UTF-8": "cp850"}
NOT_STARTED = (r"^diapason : diapason\.exe, la fenêtre, n'a pas pu démarrer ; "
               r"--note et --freq répondent sans fenêtre$")

# tag, arguments, standard output, standard error (re.search), status[, how
# it runs: LC_ALL, variables of the environment, "stdout" a file to write to]
ROWS = [
    ("help", ["--help"], re.compile(r"^Utilisation : diapason \[options\]\n(.*\n)*  --a4 <hz> "),
     "", OK),
    ("help_says_the_timbres", ["--help"],
     re.compile(r"^  --timbre <timbre> [^<]*: pur\s+\(ou\s+sine\),\s+par\s+défaut\s+;\s+"
                r"riche\s+\(ou\s+rich\),",
                re.M), "", OK),
    ("help_accented_french_locale", ["--help"],
     re.compile(r"^Calcul de fréquence : la fréquence d'une note", re.M), "", OK, FRENCH),
    ("help_short", ["-h"], re.compile(r"^Utilisation : "), "", OK),
    ("help_wins_over_a_bad_value", ["--a4", "10", "--help"], re.compile(r"^Utilisation : "), "", OK),
    ("version", ["--version"], "diapason 1.0.0\n"
     "Licence GPL-3.0-or-later : GNU GPL version 3 ou ultérieure "
     "<https://www.gnu.org/licenses/gpl.html>.\n", "", OK),
    ("version_short", ["-v"], re.compile(r"^diapason 1\.0\.0\n"), "", OK),

    # Notes, at A4 = 440 Hz.
    ("A4", ["--note", "A4"], "440\n", "", OK),
    ("A4_flat_option", ["--note", "A4", "--flat"], "415\n", "", OK),
    ("Ab4_flat_written", ["--note", "Ab4"], "415\n", "", OK),
    ("Bb4", ["--note", "Bb4"], "466\n", "", OK),
    ("D4", ["--note", "D4"], "294\n", "", OK),
    ("A0_lowest_A", ["--note", "A0"], "28\n", "", OK),
    ("G0", ["--note", "G0"], "24\n", "", OK),
    ("G9", ["--note", "G9"], "12544\n", "", OK),
    ("C0", ["--note", "C0"], "16\n", "", OK),
    ("Cb0_lowest", ["--note", "Cb0"], "15\n", "", OK),
    ("C0_flat_lowest", ["--note", "C0", "--flat"], "15\n", "", OK),
    ("B9_highest", ["--note", "B9"], "15804\n", "", OK),
    # An argument is taken whole, not cut to two characters as the box is.
    ("A45_refused_not_cut", ["--note", "A45"], "", r"^diapason : note refusée : « A45 »", REFUSED),
    ("A10_refused_not_A1", ["--note", "A10"], "", r"note refusée : « A10 »", REFUSED),
    ("A4x_refused_not_A4", ["--note", "A4x"], "", r"note refusée : « A4x »", REFUSED),
    ("A4_blank_refused", ["--note", "A4 "], "", r"note refusée : « A4  »", REFUSED),
    ("Bb10_refused_not_Bb1", ["--note", "Bb10"], "", r"note refusée : « Bb10 »", REFUSED),
    ("Abb4_double_flat_refused", ["--note", "Abb4"], "", r"note refusée : « Abb4 »", REFUSED),
    ("A10_flat_option_refused", ["--note", "A10", "--flat"], "", r"note refusée : « A10 »",
     REFUSED),
    ("H4_refused", ["--note", "H4"], "", r"^diapason : note refusée : « H4 »", REFUSED),
    ("a4_lower_case_refused", ["--note", "a4"], "", r"note refusée : « a4 »", REFUSED),
    ("lone_A_refused", ["--note", "A"], "", r"note refusée : « A »", REFUSED),
    ("Ab_without_octave_refused", ["--note", "Ab"], "", r"note refusée : « Ab »", REFUSED),
    ("empty_note_refused", ["--note", ""], "", r"note refusée : «  »", REFUSED),
    ("Ab4_and_flat_refused", ["--note", "Ab4", "--flat"], "", r"déjà son bémol", REFUSED),

    # Frequencies, at 440 Hz.
    ("f440", ["--freq", "440"], "A4\n", "", OK),
    ("f466_flat", ["--freq", "466"], "Bb4\n", "", OK),
    ("f0440_leading_zero", ["--freq", "0440"], "A4\n", "", OK),
    ("f31_B_is_no_flat", ["--freq", "31"], "B0\n", "", OK),
    ("f10_flat_negative_octave", ["--freq", "10"], "Eb-1\n", "", OK),
    ("f99999_highest", ["--freq", "99999"], "G12\n", "", OK),
    ("f428_lowest_A4", ["--freq", "428"], "A4\n", "", OK),
    # Just under a C: that C, one octave up.
    ("f1", ["--freq", "1"], "C-4\n", "", OK),
    ("f2", ["--freq", "2"], "C-3\n", "", OK),
    ("f16", ["--freq", "16"], "C0\n", "", OK),
    ("f32", ["--freq", "32"], "C1\n", "", OK),
    ("f64", ["--freq", "64"], "C2\n", "", OK),
    ("f130", ["--freq", "130"], "C3\n", "", OK),
    ("f254_still_B3", ["--freq", "254"], "B3\n", "", OK),
    ("f255", ["--freq", "255"], "C4\n", "", OK),
    ("f261", ["--freq", "261"], "C4\n", "", OK),
    ("f508_still_B4", ["--freq", "508"], "B4\n", "", OK),
    ("f509", ["--freq", "509"], "C5\n", "", OK),
    ("f523", ["--freq", "523"], "C5\n", "", OK),
    ("f65069_still_B11", ["--freq", "65069"], "B11\n", "", OK),
    ("f65070", ["--freq", "65070"], "C12\n", "", OK),
    ("f66976", ["--freq", "66976"], "C12\n", "", OK),
    # The window's message...
    ("letter_bad_number", ["--freq", "44a"], "", r"^diapason : Nombre erroné$", REFUSED),
    ("negative_bad_number", ["--freq", "-440"], "", r"^diapason : Nombre erroné$", REFUSED),
    ("fraction_bad_number", ["--freq", "440.5"], "", r"^diapason : Nombre erroné$", REFUSED),
    ("blank_bad_number", ["--freq", " 440"], "", r"^diapason : Nombre erroné$", REFUSED),
    ("bad_number_french_locale", ["--freq", "44a"], "", r"^diapason : Nombre erroné$", REFUSED,
     FRENCH),
    # ... and its quiet refusals, which the terminal says in a few words.
    ("empty_freq_refused", ["--freq", ""], "", r"^diapason : fréquence refusée : «  »", REFUSED),
    ("zero_refused", ["--freq", "0"], "", r"fréquence refusée : « 0 »", REFUSED),
    ("zeros_refused", ["--freq", "00000"], "", r"fréquence refusée : « 00000 »", REFUSED),
    ("six_digits_refused", ["--freq", "123456"], "", r"fréquence refusée : « 123456 »", REFUSED),
    ("six_with_point_refused_quietly", ["--freq", "1234.5"], "", r"fréquence refusée", REFUSED),

    # Another A4.
    ("a415_A4", ["--a4", "415", "--note", "A4"], "415\n", "", OK),
    ("a415_Ab4", ["--a4", "415", "--note", "Ab4"], "392\n", "", OK),
    ("a415_f415", ["--a4", "415", "--freq", "415"], "A4\n", "", OK),
    ("a415_f440_is_Bb4", ["--a4", "415", "--freq", "440"], "Bb4\n", "", OK),
    ("a435_A4", ["--a4", "435", "--note", "A4"], "435\n", "", OK),
    ("a435_C4", ["--a4", "435", "--note", "C4"], "259\n", "", OK),
    ("a435_f435", ["--a4", "435", "--freq", "435"], "A4\n", "", OK),
    ("a435_f261", ["--a4", "435", "--freq", "261"], "C4\n", "", OK),
    ("a440_A4", ["--a4", "440", "--note", "A4"], "440\n", "", OK),
    # 27.5000036 with C0 = 16.3516 exactly: 28, as without the option.
    ("a440_A0_as_without", ["--a4", "440", "--note", "A0"], "28\n", "", OK),
    ("a440_f261", ["--a4", "440", "--freq", "261"], "C4\n", "", OK),
    ("a442_A4", ["--a4", "442", "--note", "A4"], "442\n", "", OK),
    ("a442_E3_the_E_string", ["--a4", "442", "--note", "E3"], "166\n", "", OK),
    ("a442_B9", ["--a4", "442", "--note", "B9"], "15876\n", "", OK),
    ("a442_f442", ["--a4", "442", "--freq", "442"], "A4\n", "", OK),
    ("a442_f429_now_Ab4", ["--a4", "442", "--freq", "429"], "Ab4\n", "", OK),
    ("a442_f430", ["--a4", "442", "--freq", "430"], "A4\n", "", OK),
    ("a442_bad_number_still", ["--a4", "442", "--freq", "x"], "", r"Nombre erroné", REFUSED),
    ("a400_in_range", ["--a4", "400", "--note", "A4"], "400\n", "", OK),
    ("a380_lowest", ["--a4", "380", "--note", "A4"], "380\n", "", OK),
    # French baroque pitch, la = 392: C4 = 392 x 2^(-9/12) = 233.08.
    ("a392_french_baroque_A4", ["--a4", "392", "--note", "A4"], "392\n", "", OK),
    ("a392_french_baroque_C4", ["--a4", "392", "--note", "C4"], "233\n", "", OK),
    ("a392_french_baroque_f392", ["--a4", "392", "--freq", "392"], "A4\n", "", OK),
    # 440 at la = 392 is 2 semitones up (392 x 2^(2/12) = 440.0): B4.
    ("a392_french_baroque_f440", ["--a4", "392", "--freq", "440"], "B4\n", "", OK),
    ("a480_highest", ["--a4", "480", "--note", "A4"], "480\n", "", OK),
    ("a442_5_point", ["--a4", "442.5", "--freq", "442"], "A4\n", "", OK),
    ("a442_5_comma_french_locale", ["--a4", "442,5", "--note", "A4"], "443\n", "", OK, FRENCH),
    ("a442_5_point_french_locale", ["--a4", "442.5", "--note", "A4"], "443\n", "", OK, FRENCH),
    ("a415_5_point_english_locale", ["--a4", "415.5", "--note", "A4"], "416\n", "", OK,
     {"LC_ALL": "en_US.UTF-8"}),
    ("a4_with_play", ["--a4", "442", "--note", "A4", "--play"], "442\n", "", OK),
    ("freq_with_play", ["--freq", "466", "--play"], "Bb4\n", "", OK),

    # The timbre of what --play sounds, and of the window's tones.
    ("timbre_sine_with_play", ["--freq", "466", "--play", "--timbre", "sine"], "Bb4\n", "", OK),
    ("timbre_rich_with_play", ["--timbre", "rich", "--note", "A4", "--play"], "440\n", "", OK),
    ("timbre_rich_written_with_equals", ["--note", "E2", "--play", "--timbre=rich"], "82\n", "",
     OK),
    ("window_rich_without_display", ["--timbre", "rich"], "", NO_WINDOW, NO_DISPLAY),
    # The French words that --help offers beside the English ones.
    ("timbre_pur_with_play", ["--freq", "466", "--play", "--timbre", "pur"], "Bb4\n", "", OK),
    ("timbre_riche_with_play", ["--timbre", "riche", "--note", "A4", "--play"], "440\n", "", OK),
    ("window_riche_without_display", ["--timbre=riche"], "", NO_WINDOW, NO_DISPLAY),
    ("timbre_bad_value", ["--note", "A4", "--play", "--timbre", "doux"], "",
     r"^diapason : valeur de --timbre refusée : « doux » ; " + HELP, USAGE),
    ("timbre_french_words_are_lower_case", ["--timbre", "Riche", "--note", "A4"], "",
     r"valeur de --timbre refusée : « Riche » ; " + HELP, USAGE),
    ("timbre_refusal_names_the_option_as_typed", ["-timbre", "pure", "--note", "A4"], "",
     r"^diapason : valeur de -timbre refusée : « pure » ; " + HELP, USAGE),
    ("timbre_values_are_lower_case", ["--timbre", "Rich", "--note", "A4"], "",
     r"valeur de --timbre refusée : « Rich » ; " + HELP, USAGE),
    ("timbre_empty", ["--timbre", "", "--note", "A4"], "",
     r"valeur de --timbre refusée : «  » ; " + HELP, USAGE),
    ("timbre_missing", ["--note", "A4", "--play", "--timbre"], "",
     r"^diapason : valeur manquante après --timbre ; " + HELP, USAGE),

    # Bad values of --a4.
    ("a4_below_range", ["--a4", "379.99", "--note", "A4"], "",
     r"^diapason : valeur de --a4 refusée : « 379\.99 ».*" + HELP, USAGE),
    ("a4_above_range", ["--a4", "480.01", "--note", "A4"], "", r"« 480\.01 ».*" + HELP, USAGE),
    ("a4_three_decimals", ["--a4", "442.125"], "", r"« 442\.125 ».*" + HELP, USAGE),
    ("a4_comma_in_C_locale", ["--a4", "442,5", "--note", "A4"], "", r"« 442,5 ».*" + HELP, USAGE),
    ("a4_word", ["--a4", "la"], "", r"« la ».*" + HELP, USAGE),
    ("a4_empty", ["--a4", ""], "", r"«  ».*" + HELP, USAGE),
    ("a4_infinite", ["--a4", "inf"], "", r"« inf ».*" + HELP, USAGE),
    ("a4_missing", ["--a4"], "", r"^diapason : valeur manquante après --a4 ; " + HELP, USAGE),
    # Digits, one separator and one or two decimals, nothing else: what a
    # number reader would take besides is refused.
    ("a4_exponent", ["--a4", "4.4e2", "--note", "A4"], "", r"« 4\.4e2 ».*" + HELP, USAGE),
    ("a4_fraction_exponent", ["--a4", ".442e3", "--note", "A4"], "", r"« \.442e3 ».*" + HELP,
     USAGE),
    ("a4_plus_sign", ["--a4", "+442", "--note", "A4"], "", r"« \+442 ».*" + HELP, USAGE),
    ("a4_leading_blank", ["--a4", " 442", "--note", "A4"], "", r"«  442 ».*" + HELP, USAGE),
    ("a4_trailing_blank", ["--a4", "442 ", "--note", "A4"], "", r"« 442  ».*" + HELP, USAGE),
    ("a4_separator_without_decimals", ["--a4", "442.", "--note", "A4"], "", r"« 442\. ».*" + HELP,
     USAGE),
    ("a4_two_separators", ["--a4", "442,5.5", "--note", "A4"], "", r"« 442,5\.5 ».*" + HELP,
     USAGE, FRENCH),
    ("a4_nan", ["--a4", "nan"], "", r"« nan ».*" + HELP, USAGE),
    ("a4_toolkit_value_missing", ["-style"], "", r"valeur manquante après -style ; " + HELP,
     USAGE),
    ("a4_refusal_names_the_option_as_typed", ["-a4=500"], "",
     r"^diapason : valeur de -a4 refusée : « 500 »", USAGE),

    # Standard output that cannot be written: said on standard error.
    ("note_to_a_full_disk", ["--note", "A4"], "", UNWRITTEN, WRITE_ERROR, FULL_DISK),
    ("freq_to_a_full_disk", ["--freq", "440"], "", UNWRITTEN, WRITE_ERROR, FULL_DISK),
    ("help_to_a_full_disk", ["--help"], "", UNWRITTEN, WRITE_ERROR, FULL_DISK),
    ("version_to_a_full_disk", ["--version"], "", UNWRITTEN, WRITE_ERROR, FULL_DISK),
    ("note_to_a_closed_pipe", ["--note", "A4"], "", UNWRITTEN, WRITE_ERROR, CLOSED_PIPE),
    ("help_to_a_closed_pipe", ["--help"], "", UNWRITTEN, WRITE_ERROR, CLOSED_PIPE),
    # A refusal writes nothing there.
    ("refusal_to_a_full_disk", ["--freq", "44a"], "", r"^diapason : Nombre erroné$", REFUSED,
     FULL_DISK),

    # The window with no display to open on: one line, no abort.
    ("window_without_display", [], "", NO_WINDOW, NO_DISPLAY),
    ("window_at_415_without_display", ["--a4", "415"], "", NO_WINDOW, NO_DISPLAY),
    ("window_on_an_unreachable_x_server", [], "", NO_WINDOW, NO_DISPLAY, {"DISPLAY": ":199"}),
    ("window_on_an_unreachable_wayland", [], "", NO_WINDOW, NO_DISPLAY,
     {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "no-compositor"}),
    ("window_after_double_dash", ["--"], "", NO_WINDOW, NO_DISPLAY),
    ("window_program_missing_beside_the_console_one", [], "", NOT_STARTED, NO_DISPLAY, ALONE),
    ("sound_log_says_why_a_tone_is_silent", ["--freq", "466", "--play"], "Bb4\n",
     r"^diapason\.sound: waveOut: no device opens", OK, SOUND_LOG),

    # Unknown options and arguments that do not go together.
    # Each refusal quotes the argument exactly as it was typed.
    ("unknown_long", ["--bogus"], "", r"^diapason : option inconnue : « --bogus » ; " + HELP,
     USAGE),
    ("unknown_short", ["-x"], "", r"option inconnue : « -x » ; " + HELP, USAGE),
    ("unknown_letter_with_two_dashes", ["--x"], "", r"option inconnue : « --x » ; " + HELP, USAGE),
    ("unknown_word_with_one_dash", ["-bogus"], "", r"option inconnue : « -bogus » ; " + HELP,
     USAGE),
    ("unknown_with_its_value", ["--sharp=2"], "", r"option inconnue : « --sharp=2 » ; " + HELP,
     USAGE),
    ("unknown_with_note", ["--note", "A4", "--sharp"], "", r"option inconnue : « --sharp »", USAGE),
    ("note_missing_one_dash", ["-note"], "", r"valeur manquante après -note ; " + HELP, USAGE),
    ("flat_one_dash_alone", ["-flat"], "", r"^diapason : -flat ne va qu'avec --note ; " + HELP,
     USAGE),
    ("note_and_freq_as_typed", ["-note", "A4", "-freq=440"], "",
     r"^diapason : -note et -freq ne vont pas ensemble ; " + HELP, USAGE),
    # An option given twice: which one was meant is not guessed.
    ("note_twice", ["--note", "A4", "--note", "B4"], "",
     r"^diapason : option donnée deux fois : --note ; " + HELP, USAGE),
    ("freq_twice_spelt_two_ways", ["--freq", "440", "-freq=466"], "",
     r"^diapason : option donnée deux fois : --freq puis -freq ; " + HELP, USAGE),
    ("a4_twice", ["--a4", "415", "--a4", "440", "--note", "A4"], "",
     r"option donnée deux fois : --a4 ; " + HELP, USAGE),
    ("timbre_twice", ["--timbre", "rich", "--timbre", "sine"], "",
     r"option donnée deux fois : --timbre ; " + HELP, USAGE),
    ("flat_twice", ["--note", "A4", "--flat", "--flat"], "",
     r"option donnée deux fois : --flat ; " + HELP, USAGE),
    ("help_twice_as_letter_and_word", ["-h", "--help"], "",
     r"option donnée deux fois : -h puis --help ; " + HELP, USAGE),
    ("positional", ["A4"], "", r"argument en trop : « A4 » ; " + HELP, USAGE),
    ("note_missing", ["--note"], "", r"valeur manquante après --note ; " + HELP, USAGE),
    ("flat_with_value", ["--note", "A4", "--flat=1"], "", r"--flat ne prend pas de valeur ; " + HELP,
     USAGE),
    ("flat_alone", ["--flat"], "", r"--flat ne va qu'avec --note ; " + HELP, USAGE),
    ("flat_with_freq", ["--freq", "440", "--flat"], "", r"--flat ne va qu'avec --note", USAGE),
    ("play_alone", ["--play"], "", r"--play ne va qu'avec --note ou --freq ; " + HELP, USAGE),
    # Qt's own options are the window's; they do not stop an answer.
    ("toolkit_option_let_through", ["-style", "Fusion", "--note", "A4"], "440\n", "", OK),
    ("note_and_freq", ["--note", "A4", "--freq", "440"], "", r"ne vont pas ensemble ; " + HELP,
     USAGE),
]


def main():
    program = sys.argv[1:]
    launcher = len(program) > 1
    failures = []
    tags = [row[0] for row in ROWS]
    assert len(tags) == len(set(tags)), "duplicate tags"
    with tempfile.TemporaryDirectory() as runtime:
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = runtime
        env["PULSE_SERVER"] = "unix:" + os.path.join(runtime, "no-sound-server")
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(runtime, "no-bus")
        # A Windows desktop always has a display: the window rows are the
        # Linux build's (the Windows console program opening the window is
        # an end-to-end scenario, tests/e2e/test_win32.py). Said in the last line.
        # The console program alone and its sound log are Windows rows. Said in
        # the last line too.
        def runs_here(row):
            windows = len(row) > 5 and "windows" in row[5]
            return windows or row[4] != NO_DISPLAY if launcher else not windows
        rows = [row for row in ROWS if runs_here(row)]
        for row in rows:
            tag, args, want_out, want_err, want_status = row[:5]
            how = dict(row[5]) if len(row) > 5 else {}
            stdout_path = how.pop("stdout", None)
            how.pop("windows", None)
            run = program
            if how.pop("alone", False):
                alone = os.path.join(runtime, "alone")
                os.makedirs(alone, exist_ok=True)
                shutil.copy(program[-1], alone)
                run = program[:-1] + [os.path.join(alone, os.path.basename(program[-1]))]
            row_env = dict(env, **{"LC_ALL": "C.UTF-8", **how})
            # A deadline for a program that would wait for a display.
            if stdout_path is None:
                result = subprocess.run(run + args, env=row_env, capture_output=True,
                                        timeout=30, stdin=subprocess.DEVNULL)
            elif stdout_path == CLOSED_PIPE["stdout"]:
                reader, writer = os.pipe()
                os.close(reader)
                try:
                    result = subprocess.run(run + args, env=row_env, stdout=writer,
                                            stderr=subprocess.PIPE, timeout=30,
                                            stdin=subprocess.DEVNULL)
                finally:
                    os.close(writer)
                result.stdout = b""
            else:
                with open(stdout_path, "wb") as stdout:
                    result = subprocess.run(run + args, env=row_env, stdout=stdout,
                                            stderr=subprocess.PIPE, timeout=30,
                                            stdin=subprocess.DEVNULL)
                result.stdout = b""
            encoding = WINE_OEM_CODE_PAGES[row_env["LC_ALL"]] if launcher else "utf-8"
            out = result.stdout.decode(encoding)
            err = result.stderr.decode(encoding)
            if launcher:
                # Lines that are the launcher's, not the program's: its shell
                # says so when the machine lacks the row's locale (which
                # Wine takes by its name all the same), and with no sound
                # server Wine's sound driver tries the machine's sound cards
                # through ALSA, which writes why it found none.
                err = "".join(line for line in err.splitlines(True)
                              if not line.startswith(("bash: warning: setlocale: ", "ALSA lib ")))
            wrong = []
            if launcher:
                # Windows text ends its lines with CR LF, on both streams;
                # the table's rows then read as on Linux.
                for name, text in (("stdout", out), ("stderr", err)):
                    if re.search(r"(?<!\r)\n", text):
                        wrong.append("%s %r has a line feed without CR" % (name, text))
                out, err = out.replace("\r\n", "\n"), err.replace("\r\n", "\n")
            if hasattr(want_out, "search"):
                if not want_out.search(out):
                    wrong.append("stdout %r does not match %r" % (out, want_out.pattern))
            elif out != want_out:
                wrong.append("stdout %r, not %r" % (out, want_out))
            if want_err:
                if not re.search(want_err, err.rstrip("\n")) or err.count("\n") != 1:
                    wrong.append("stderr %r does not match %r on one line" % (err, want_err))
            elif err:
                wrong.append("stderr %r, not empty" % err)
            if result.returncode != want_status:
                wrong.append("status %d, not %d" % (result.returncode, want_status))
            if wrong:
                failures.append("%s (%s): %s" % (tag, " ".join(args), "; ".join(wrong)))
    for failure in failures:
        print("FAIL:", failure)
    print("%d command lines, %d failed; %d rows are the %s build's" % (
        len(rows), len(failures), len(ROWS) - len(rows), "Linux" if launcher else "Windows"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
