#!/usr/bin/env python3
"""usage: tab_instructions.py VELMORA SAMPLES_DIR [TABS]

Counts the instructions of one Tab in the main window at 80 x 25: runs the
program under callgrind in a pseudo-terminal, with collection switched on
only inside the event handling and painting of the toolkit, presses Tab
TABS times (default 40), ends with Ctrl+C and prints the inclusive
instructions per Tab of the functions that paint. With ALL=1 in the
environment everything the process runs is counted, and the total per Tab
is printed too. With KEY=enter the key is Enter on "Another One...", which
holds the focus when the window opens; TOP=N prints the N functions that
cost most per key, inclusive.
"""

import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLS = 25, 80
# What a Tab runs: the routing of the key, the composing of the screen,
# the comparing of frames and what curses sends.
FUNCTIONS = [
    "toolkit::TerminalBackend::WaitEvent",
    "toolkit::Application::Dispatch",
    "toolkit::Application::PaintNow",
    "toolkit::ComposeScreen",
    "toolkit::ComposeRows",
    "toolkit::TerminalBackend::Present",
    "toolkit::TerminalBackend::PresentChanges",
    "toolkit::StatusHints",
    "toolkit::TextCursor",
]


def drain(fd, quiet):
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return


def main():
    velmora, samples = sys.argv[1:3]
    tabs = int(sys.argv[3]) if len(sys.argv) > 3 else 40
    work = tempfile.mkdtemp(prefix="velmora-tabs-")
    try:
        shutil.copy2(velmora, os.path.join(work, "velmora"))
        shutil.copy2(os.path.join(samples, "DEFAULT.DAT"), os.path.join(work, "DEFAULT.DAT"))
        with open(os.path.join(work, "QUOTE.FIL"), "wb") as f:
            f.write(b"DEFAULT.DAT\r\n")
        out = os.path.join(work, "callgrind.out")
        # ALL=1: everything the process runs between the Tabs, the reading
        # of the keys and the waiting included.
        collect = [] if os.environ.get("ALL") else [
            "--collect-atstart=no",
            "--toggle-collect=toolkit::Application::Dispatch*",
            "--toggle-collect=toolkit::Application::PaintNow*"]
        argv = (["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"] + collect
                + [os.path.join(work, "velmora")])
        env = {"PATH": "/usr/bin:/bin", "HOME": work, "TERM": "xterm-256color",
               "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.execve("/usr/bin/valgrind", argv, env)
        drain(fd, 3.0)
        key = b"\r" if os.environ.get("KEY") == "enter" else b"\t"
        # The first paint is left out: one key, then the counted ones.
        os.write(fd, key)
        drain(fd, 0.5)
        subprocess.run(["callgrind_control", "--zero", str(pid)], capture_output=True)
        for _ in range(tabs):
            os.write(fd, key)
            drain(fd, 0.3)
        subprocess.run(["callgrind_control", "--dump", str(pid)], capture_output=True)
        time.sleep(0.5)
        os.write(fd, b"\x03")
        drain(fd, 2.0)
        os.waitpid(pid, 0)
        dumps = sorted(p for p in os.listdir(work) if p.startswith("callgrind.out"))
        # The dump taken after the Tabs (callgrind.out.1); the final one holds the end.
        chosen = [p for p in dumps if p.endswith(".1")] or dumps
        text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100",
                               os.path.join(work, chosen[0])],
                              capture_output=True, text=True).stdout
        totals = re.search(r"([\d,]+) \(100.0%\)\s+PROGRAM TOTALS", text)
        if totals and os.environ.get("ALL"):
            print(f"all: {int(totals.group(1).replace(',', '')) // tabs} instructions per Tab")
        if os.environ.get("TOP"):
            print(text[text.find("Ir"):][:200 * int(os.environ["TOP"])])
        for name in FUNCTIONS:
            for line in text.splitlines():
                m = re.match(r"\s*([\d,]+) \([^)]*\)\s+[^:\s]*:(.+?)\(", line)
                if m and m.group(2) == name:
                    total = int(m.group(1).replace(",", ""))
                    print(f"{name}: {total // tabs} instructions per Tab")
                    break
    finally:
        if not os.environ.get("KEEP"):
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(work)


if __name__ == "__main__":
    main()
