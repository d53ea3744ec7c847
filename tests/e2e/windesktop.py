# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs one Windows program under Wine on a desktop of its own.

    /usr/bin/python3 windesktop.py --wine-dir DIR PROGRAM [ARGUMENT...]

Wine makes no window without a display, and the desktop window of a
prefix belongs to the display of the program that first needed it: a test
that makes real windows gets an Xvfb and a prefix of its own
(winprogram.py), so that it neither takes nor finds another test's display.
Its output is passed on, and its exit status; a process of the prefix left
behind is said in a line "FAIL: ..." and fails it.
"""

import argparse
import os
import subprocess
import sys

from desktop import Desktop
from run import stop_on_signals
from winprogram import WineSession


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-dir", required=True)
    parser.add_argument("program", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    stop_on_signals()
    desktop = Desktop(accessibility=False)
    status = 1
    try:
        desktop.start(sound=False)
        session = WineSession(desktop, args.wine_dir)
        session.start()
        # Into a file, not the caller's pipe: the Wine processes that the
        # first window starts (the desktop's) would hold the pipe open, and
        # CTest waits for its end.
        output = os.path.join(desktop.root, "output.log")
        with open(output, "wb") as log:
            status = subprocess.run(session.command(*args.program), env=session.environment(),
                                    stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, timeout=240).returncode
        with open(output, "rb") as log:
            sys.stdout.write(log.read().decode("utf-8", "replace"))
        sys.stdout.flush()
    finally:
        try:
            desktop.stop()
        except Exception as error:
            print("FAIL: %s" % error)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
