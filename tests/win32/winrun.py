# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Runs the Windows scenarios against diapason.exe under Wine.

    /usr/bin/python3 winrun.py --wine-dir DIR --program diapason.exe --console diapason.com
        --probe probe.exe
        [--artifacts DIR] MODULE...

One desktop (Xvfb, openbox, PulseAudio with its recording) and one Wine
prefix for the run, stopped whatever happens; a fresh program for each
scenario. Exits non-zero when a scenario fails or cannot run: nothing
here skips.
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The scenarios here first, the end-to-end harness beside them: both have
# a test_loop.
sys.path.insert(0, HERE)
sys.path.insert(1, os.path.join(HERE, "..", "e2e"))

from desktop import Desktop  # noqa: E402
from run import run_scenarios  # noqa: E402
import winscenario  # noqa: E402
from wine import WineSession  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--wine-dir", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--console", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--artifacts")
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    for path in (args.program, args.console, args.probe):
        if not os.path.isfile(path):
            sys.stderr.write("no program to test at %s\n" % path)
            return 2
    # No screen reader under Wine: its windows are not on the AT-SPI bus.
    desktop = Desktop(accessibility=False)

    def prepare():
        session = WineSession(desktop, args.wine_dir)
        session.start()
        winscenario.session = session
        winscenario.program_path = os.path.abspath(args.program)
        winscenario.console_path = os.path.abspath(args.console)
        winscenario.probe_path = os.path.abspath(args.probe)
        winscenario.artifacts = args.artifacts

    return run_scenarios(args.modules, desktop, prepare, "under Wine")


if __name__ == "__main__":
    sys.exit(main())
