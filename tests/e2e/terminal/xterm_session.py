"""Drive a program in a real xterm on a private X server (Xvfb), with input
that goes through X as a person's would: keys and mouse by xdotool (the
XTEST extension), so xterm itself turns them into the bytes the program
reads.

    from xterm_session import XtermSession, XUnavailable

    try:
        session = XtermSession(rows=25, cols=80)
        session.start(["./program"])     # in /bin/sh, in a fresh xterm
    except XUnavailable as why:          # no Xvfb, xterm or xdotool, or no X server
        ...
    session.key("alt+f", "Tab")          # xdotool key names
    session.type("FAMOUS.DAT")
    session.click(row, col)              # screen cells, counted from 0
    session.drag((row, col), (row, col))
    session.wheel(row, col, "down", notches=1)
    rows = session.screen()              # xterm's own dump of its screen, as text
    session.wait_for(lambda: "OK" in session.screen_text())
    code = session.wait_for_exit()       # the program's exit code
    stty = session.stty_after()          # `stty -a` in the same xterm afterwards
    pid = session.pid_of(path)           # a program running in it
    sent = session.input_after()         # bytes typed (or clicked) into it afterwards
    session.screenshot("window.png")     # the xterm window as a picture
    session.close()

The screen is read back through xterm's print-immediate action, bound to a
key the programs never see: it writes the screen as plain text, one line a
row, a wide character followed by a filler for its second cell. Waiting is
by polling with a generous deadline; nothing here asserts on time.
"""

import glob
import os
import shutil
import subprocess
import time
import unicodedata

from x_session import DEFAULT_TIMEOUT, XSession, XUnavailable

# xterm writes this after a wide character, for the cell its right half takes.
WIDE_FILLER = "\uffff"
DUMP_KEY = "ctrl+shift+F12"
FONT = "DejaVu Sans Mono"
FONT_SIZE = 11
# Keys as a PC keyboard sends them; Alt as the escape prefix.
ALT_AS_ESCAPE = ["XTerm*metaSendsEscape: true", "XTerm*eightBitInput: false"]
# Debian's xterm as it comes: Alt sets the eighth bit, so that Alt+f
# arrives as the character U+00E6 (said aloud, though it is the default).
STOCK_ALT = ["XTerm*eightBitInput: true"]


class XtermError(AssertionError):
    pass


class XtermSession(XSession):
    error = XtermError
    tools = ("Xvfb", "xterm", "xdotool", "import")
    packages = "xvfb xterm xdotool imagemagick"

    def __init__(self, rows=25, cols=80, env=None, term="xterm-256color", alt_resources=None):
        """alt_resources: xterm's resources for the Alt key in place of
        ALT_AS_ESCAPE, e.g. STOCK_ALT."""
        super().__init__(prefix="velmora-xterm-")
        self.alt_resources = ALT_AS_ESCAPE if alt_resources is None else alt_resources
        self.rows = rows
        self.cols = cols
        self.env = dict(env or {})
        self.term = term
        self._dump_prefix = os.path.join(self.workdir, "screen")
        self.cell_width = self.cell_height = None
        self.border = 2

    # ---- lifetime ----
    def start(self, argv):
        """Starts the X server and an xterm whose shell runs argv, then its
        exit code and `stty -a` into files, then waits so that the screen
        stays to be read."""
        self._start_x()
        # Afterwards cat keeps the terminal in its cooked mode and records
        # what it is sent: a click then gives bytes only if the program left
        # mouse reporting on.
        script = "%s; exec cat > %s" % (self.shell_line(argv), self._input_path)
        env = dict(os.environ)
        env.update({"DISPLAY": self.display, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        env.pop("XAUTHORITY", None)
        env.update(self.env)
        self._process = subprocess.Popen(self.command(script), env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         cwd=self.workdir)
        self.window = self._wait_for_window()
        self._focus_window()
        width, height = self._geometry()
        self.cell_width = (width - 2 * self.border) / self.cols
        self.cell_height = (height - 2 * self.border) / self.rows

    def command(self, script):
        """The terminal's command line that runs the shell script."""
        resources = [
            "XTerm*printFileImmediate: " + self._dump_prefix,
            "XTerm*printModeImmediate: 0",
            "XTerm*VT100.translations: #override Ctrl Shift <Key>F12: print-immediate()",
        ]
        resources += self.alt_resources
        resources += [
            "XTerm*cursorBlink: false",
            "XTerm*scrollBar: false",
            # Frames drawn by xterm itself join up from cell to cell.
            "XTerm*forceBoxChars: true",
        ]
        command = ["xterm", "-geometry", "%dx%d+0+0" % (self.cols, self.rows),
                   "-fa", FONT, "-fs", str(FONT_SIZE), "-u8", "-tn", self.term,
                   "-bg", "black", "-fg", "grey"]
        for resource in resources:
            command += ["-xrm", resource]
        return command + ["-e", "/bin/sh", "-c", script]

    # ---- X ----
    def _wait_for_window(self):
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            if self._process.poll() is not None:
                raise XUnavailable("xterm ended at once (code %d)" % self._process.returncode)
            # Only a mapped window can take the focus; one found before the
            # server maps it refuses it with BadMatch.
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(self._process.pid)],
                                    env={**os.environ, "DISPLAY": self.display},
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            windows = result.stdout.split()
            if windows:
                return windows[-1]
            time.sleep(0.1)
        raise XUnavailable("the xterm window never appeared")

    def cell_centre(self, row, col):
        """The middle of a cell, in the window's pixels."""
        return (int(self.border + (col + 0.5) * self.cell_width),
                int(self.border + (row + 0.5) * self.cell_height))

    # ---- what the terminal shows ----
    def screen(self):
        """Rows of text as xterm shows them: one character a cell (a wide
        character once, its second cell left out), marks composed with
        their letters, rows padded to the width."""
        for old in glob.glob(self._dump_prefix + "*"):
            os.remove(old)
        self.key(DUMP_KEY)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            dumps = glob.glob(self._dump_prefix + "*")
            # xterm writes the dump a row at a time; it is whole once closed.
            if dumps and not self._xterm_holds_open(dumps[0]):
                with open(dumps[0], encoding="utf-8", errors="replace") as f:
                    text = f.read()
                break
            if time.monotonic() > deadline:
                raise XtermError("xterm wrote no screen dump")
            time.sleep(0.05)
        rows = [unicodedata.normalize("NFC", line.replace(WIDE_FILLER, ""))
                for line in text.split("\n")[: self.rows]]
        rows += [""] * (self.rows - len(rows))
        return rows

    def _xterm_holds_open(self, path):
        """True while the xterm process has `path` open."""
        path = os.path.realpath(path)
        fd_dir = "/proc/%d/fd" % self._process.pid
        for fd in os.listdir(fd_dir):
            try:
                if os.readlink(os.path.join(fd_dir, fd)) == path:
                    return True
            except OSError:
                pass  # closed meanwhile
        return False

    def pid_of(self, executable):
        """The process id of `executable` running under this xterm, or None."""
        wanted = os.path.realpath(executable)
        parents = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
                except (OSError, IndexError, ValueError):
                    pass  # gone meanwhile
        for pid in parents:
            ancestor = parents.get(pid)
            while ancestor not in (None, 0, 1, self._process.pid):
                ancestor = parents.get(ancestor)
            try:
                if ancestor == self._process.pid and os.readlink("/proc/%d/exe" % pid) == wanted:
                    return pid
            except OSError:
                pass
        return None


class RxvtSession(XtermSession):
    """The same in rxvt-unicode with its own TERM; keys and the mouse only,
    as it has no dump of its screen (screen() is xterm's alone)."""

    def __init__(self, rows=25, cols=80, env=None, term="rxvt-unicode-256color"):
        super().__init__(rows=rows, cols=cols, env=env, term=term)

    def _start_x(self):
        if shutil.which("urxvt") is None:
            raise XUnavailable("missing urxvt (apt-get install rxvt-unicode)")
        super()._start_x()

    def command(self, script):
        return ["urxvt", "-geometry", "%dx%d+0+0" % (self.cols, self.rows),
                "-fn", "xft:%s:size=%d" % (FONT, FONT_SIZE), "-tn", self.term, "+sb",
                "-e", "/bin/sh", "-c", script]

    def screen(self):
        raise XtermError("rxvt-unicode gives no dump of its screen")
