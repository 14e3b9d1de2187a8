"""The committed icons are the drawing tools/make-icon.py makes, byte for byte:
the menus' SVG and PNGs, the Windows programs' .ico and the window icon's
RGBA pixels that CMake builds into the programs."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ICONS = os.path.join(ROOT, "packaging", "icons")


class Icons(unittest.TestCase):
    def test_committed_icons_are_the_drawing(self):
        with tempfile.TemporaryDirectory() as drawn:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "make-icon.py"), drawn], check=True)
            names = sorted(os.listdir(drawn))
            self.assertEqual(names, sorted(os.listdir(ICONS)))
            for name in names:
                with open(os.path.join(drawn, name), "rb") as a, open(os.path.join(ICONS, name), "rb") as b:
                    self.assertTrue(a.read() == b.read(), "%s differs from the drawing: run tools/make-icon.py" % name)

    def test_window_icon_is_48_pixels_square_and_opaque(self):
        with open(os.path.join(ICONS, "kestrova-48.rgba"), "rb") as f:
            pixels = f.read()
        self.assertEqual(48 * 48 * 4, len(pixels))
        self.assertEqual({255}, set(pixels[3::4]))


if __name__ == "__main__":
    unittest.main()
