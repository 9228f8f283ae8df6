"""A picture of the windows in each X terminal the tests try, for the
README: the real program on a private X server, its File menu opened by a
click, the terminal's whole window saved as PNG.

    python3 terminal_screenshots.py VELMORA_BINARY SAMPLES_DIR OUTPUT_DIR

Writes terminal-NAME.png for each terminal of terminals.py that starts
here and names those that do not; ends with code 1 if none started.
"""

import concurrent.futures
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
from screenshots import first_quotation  # noqa: E402
from terminals import TERMINALS  # noqa: E402
from x_terminal_session import XTerminalSession, XUnavailable  # noqa: E402

FILE_MENU = (4, 7)  # "File" on the main window's menu bar


def shoot(terminal, binary, samples, output):
    """Returns a line saying what became of the terminal's picture."""
    program = tempfile.mkdtemp(prefix="velmora-screenshots-")
    try:
        shutil.copy2(binary, os.path.join(program, "velmora"))
        title, quotation = first_quotation(samples)
        with open(os.path.join(program, "DEFAULT.DAT"), "wb") as f:
            f.write(title + b"\r\n" + quotation + b"\r\n")
        with open(os.path.join(program, "QUOTE.FIL"), "wb") as f:
            f.write(b"DEFAULT.DAT\r\n")
        with XTerminalSession(terminal) as session:
            try:
                session.start(["sh", "-c", 'cd / && exec "$0"', os.path.join(program, "velmora")])
            except XUnavailable as why:
                return "%s: no picture: %s" % (terminal.name, why)
            session.wait_for(lambda: "Another One..." in session.screen_text(), what="main")
            session.click(*FILE_MENU)
            session.wait_for(lambda: "New Quote File" in session.screen_text(), what="File")
            path = os.path.join(output, "terminal-%s.png" % terminal.name)
            # The picture once the terminal has drawn what the program sent.
            try:
                session.assert_picture_agrees(timeout=5)
            except AssertionError:
                pass  # a terminal that shows it otherwise is pictured as it is
            session.screenshot(path)
            return "wrote %s" % path  # the terminal is closed with the program in it
    finally:
        shutil.rmtree(program, ignore_errors=True)


def main():
    binary, samples, output = (os.path.abspath(a) for a in sys.argv[1:4])
    os.makedirs(output, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        lines = list(pool.map(lambda t: shoot(t, binary, samples, output), TERMINALS.values()))
    for line in lines:
        print(line)
    return 0 if any(line.startswith("wrote") for line in lines) else 1


if __name__ == "__main__":
    sys.exit(main())
