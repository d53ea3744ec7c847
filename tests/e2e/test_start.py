# SPDX-FileCopyrightText: 2026 The Diapason developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The window as it opens, before the user does anything."""

import subprocess
import unittest

from desktop import Desktop
from program import OPENING_PANEL, TITLE
from scenario import Scenario


class StartTest(Scenario):
    def test_opens_centred_with_its_design_values_in_silence(self):
        program = self.program
        left, top, width, height = program.geometry()
        self.assertEqual((width, height), (242, 69), "client area")
        # Centred: the same room on both sides, to the pixel that an odd
        # difference leaves over.
        self.assertLessEqual(abs((Desktop.WIDTH - width) - 2 * left), 1, "left %d" % left)
        self.assertLessEqual(abs((Desktop.HEIGHT - height) - 2 * top), 1, "top %d" % top)

        name = subprocess.run(["xprop", "-id", str(program.window), "-notype", "_NET_WM_NAME"],
                              env=program.desktop.environment(), capture_output=True,
                              timeout=10).stdout.decode()
        self.assertEqual(name.strip(), '_NET_WM_NAME = "%s"' % TITLE)
        self.assertEqual(program.frame.get_name(), TITLE)

        self.assertEqual(program.panel(), OPENING_PANEL)
        self.assertEqual(program.text("Label2"), "Hz")
        self.assertEqual(program.focused_control(), "txtNote")

        self.assertSilent(program.silent_for(program.started_at, 1.0), "the first second")

