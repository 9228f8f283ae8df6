"""Pictures of the windows for the README: the real program in xterm at
80 x 25 on a private X server, each window brought up by keys through X,
the xterm window saved as PNG.

    python3 screenshots.py VELMORA_BINARY SAMPLES_DIR OUTPUT_DIR

Writes main-window.png, file-menu.png, new-quote-file.png, convert.png and
about.png; ends with code 1 and one line when no X server can be had.
"""

import glob
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
from xterm_session import XtermSession, XUnavailable  # noqa: E402



def first_quotation(samples):
    """The title and first quotation of the shipped DEFAULT.DAT (its sources
    are in samples/SOURCES.md): the main window's picture shows this one
    every time, not one drawn at random."""
    with open(os.path.join(samples, "DEFAULT.DAT"), "rb") as f:
        lines = f.read().split(b"\r\n")
    return lines[0], lines[1]


def main():
    binary, samples, output = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(output, exist_ok=True)
    program = tempfile.mkdtemp(prefix="velmora-screenshots-")
    try:
        shutil.copy2(binary, os.path.join(program, "velmora"))
        for sample in glob.glob(os.path.join(samples, "*.DAT")):
            shutil.copy2(sample, program)
        title, quotation = first_quotation(samples)
        # The copy of DEFAULT.DAT holds that one quotation alone.
        with open(os.path.join(program, "DEFAULT.DAT"), "wb") as f:
            f.write(title + b"\r\n" + quotation + b"\r\n")
        with open(os.path.join(program, "QUOTE.FIL"), "wb") as f:
            f.write(b"DEFAULT.DAT\r\n")
        with XtermSession(rows=25, cols=80) as xterm:
            try:
                xterm.start(["sh", "-c", 'cd / && exec "$0"', os.path.join(program, "velmora")])
            except XUnavailable as why:
                print("screenshots: no pictures made: %s" % why)
                return 1

            def shoot(name, shows):
                xterm.wait_for(lambda: shows in xterm.screen_text(), what=repr(shows))
                path = os.path.join(output, name)
                xterm.screenshot(path)
                print("wrote", path)

            shoot("main-window.png", "Another One...")
            xterm.key("alt+f")
            shoot("file-menu.png", "New Quote File")
            xterm.key("Escape", "alt+f", "n")
            shoot("new-quote-file.png", "Choose Quote File")
            xterm.key("ctrl+F4")
            xterm.wait_for(lambda: "Another One..." in xterm.screen_text(), what="main window")
            xterm.key("alt+f", "c")
            shoot("convert.png", "Convert to Binary")
            xterm.key("ctrl+F4")
            xterm.wait_for(lambda: "Another One..." in xterm.screen_text(), what="main window")
            xterm.key("alt+h", "a")
            shoot("about.png", "Version 1.20")
            xterm.key("Return", "alt+f", "x")
            if xterm.wait_for_exit() != 0:
                print("screenshots: the program did not end cleanly")
                return 1
    finally:
        shutil.rmtree(program, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
