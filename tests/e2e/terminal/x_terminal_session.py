"""Drive a program in any X terminal on a private X server (Xvfb), with keys
and mouse through X (xdotool), and read back both what the program asked
the terminal to show and what the terminal shows.

    from x_terminal_session import XTerminalSession, XUnavailable

    session = XTerminalSession(terminal)     # a terminals.Terminal
    session.start(["./program"])             # raises XUnavailable if it cannot start
    session.key("alt+f"); session.click(row, col); session.wheel(row, col, "down")
    session.resize(rows, cols)               # the window, by xdotool, in cells
    rows = session.screen()                  # what the program drew, as text
    faults = session.picture_faults()        # where the window's picture differs from it
    session.assert_picture_agrees()          # retried until the terminal has drawn
    code = session.wait_for_exit(); session.stty_after(); session.input_after()
    session.screenshot("window.png")

The terminal runs a small shell line: it marks the top left and bottom
right cells red (a picture of that gives the cell grid), waits, then runs
the program through pty_recorder.py, which passes every byte through and
records the program's output. That record, played into a screen model,
says where things are; the screenshots say what the terminal made of it.
"""

import os
import shlex
import subprocess
import sys
import time

from screen_model import ScreenModel
from screen_picture import Grid, Picture, compare
from x_session import DEFAULT_TIMEOUT, XSession, XUnavailable

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDER = os.path.join(HERE, "pty_recorder.py")
SCREEN = (1280, 1024)


class XTerminalError(AssertionError):
    pass


class XTerminalSession(XSession):
    error = XTerminalError
    screen_size = SCREEN

    def __init__(self, terminal, rows=25, cols=80):
        super().__init__(prefix="velmora-%s-" % terminal.name)
        self.terminal = terminal
        self.rows, self.cols = rows, cols
        self.grid = None
        self._log = os.path.join(self.workdir, "output.rec")
        self._go = os.path.join(self.workdir, "go")
        self._size = os.path.join(self.workdir, "size")
        self.home = os.path.join(self.workdir, "home")
        self.model = ScreenModel(self._log)

    # ---- lifetime ----
    def _environment(self):
        env = {k: v for k, v in os.environ.items()
               if k not in ("TERM", "COLORTERM", "TMUX", "STY", "WINDOWID", "VTE_VERSION",
                            "XAUTHORITY", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS",
                            "KONSOLE_VERSION", "KITTY_WINDOW_ID", "ALACRITTY_WINDOW_ID")}
        runtime = os.path.join(self.workdir, "runtime")
        for path in (self.home, runtime):
            os.makedirs(path, mode=0o700, exist_ok=True)
        # A fresh home: no one's settings, nothing the terminal saves kept.
        env.update({"DISPLAY": self.display, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "HOME": self.home, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "XDG_RUNTIME_DIR": runtime, "LIBGL_ALWAYS_SOFTWARE": "1",
                    "NO_AT_BRIDGE": "1", "PS1": "$ "})
        env.update(self.terminal.env(self))
        return env

    def start(self, argv):
        """Starts the X server and the terminal, finds the cell grid, then
        runs argv in the terminal through the recorder, its exit code and
        `stty -a` written afterwards and cat left reading what is typed."""
        missing = self.terminal.missing()
        if missing:
            raise XUnavailable(missing)
        self._start_x()
        program = "%s; exec cat > %s" % (self.shell_line(argv), shlex.quote(self._input_path))
        recorded = [sys.executable, RECORDER, self._log, "--"] + \
            self.terminal.inner_command(self, ["/bin/sh", "-c", program])
        line = (
            "printf '\\033[?25l\\033[2J\\033[H\\033[41m \\033[0m'; set -- $(stty size); "
            "printf '\\033[%%d;%%dH\\033[41m \\033[0m' $1 $2; "
            "stty size > %(size)s.tmp; mv %(size)s.tmp %(size)s; "
            "while [ ! -e %(go)s ]; do sleep 0.05; done; "
            # The marks are overwritten before the screen is cleared: a
            # terminal that keeps cleared lines brings them back on a resize.
            "printf '\\033[0m\\033[H \\033[%%d;%%dH \\033[2J\\033[H\\033[?25h' $1 $2; "
            "exec %(recorded)s" % {
                "size": shlex.quote(self._size), "go": shlex.quote(self._go),
                "recorded": " ".join(shlex.quote(a) for a in recorded)})
        command = self.terminal.command(self, ["/bin/sh", "-c", line])
        with open(os.path.join(self.workdir, "stderr"), "wb") as errors:
            self._process = subprocess.Popen(command, env=self._environment(), cwd=self.workdir,
                                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                             stderr=errors)
        self.window = self._wait_for_window()
        self._wait_for_size()
        self._focus_window()
        self._calibrate()
        open(self._go, "w").close()

    def terminal_output(self):
        """What the terminal itself printed on its standard error."""
        try:
            with open(os.path.join(self.workdir, "stderr"), errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # ---- X ----
    def _wait_for_window(self):
        """The terminal's window: the largest visible top-level window on
        this private X server (only the terminal runs there)."""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            if self._process.poll() is not None:
                raise XUnavailable("%s ended at once (code %d): %s" % (
                    self.terminal.name, self._process.returncode,
                    self.terminal_output().strip().splitlines()[-1:]))
            found = self.xdotool("search", "--maxdepth", "1", "--onlyvisible", "--name", "",
                                 check=False).split()
            best = None
            for window in found:
                width, height = self._geometry(window, check=False)
                if (width, height) == SCREEN:
                    continue  # the root window
                if width > 100 and height > 50 and (best is None or width * height > best[0]):
                    best = (width * height, window)
            if best:
                return best[1]
            time.sleep(0.1)
        raise XUnavailable("the %s window never appeared" % self.terminal.name)

    def _wait_for_size(self):
        self.wait_for(lambda: os.path.exists(self._size), what="the terminal's shell to start")
        with open(self._size) as f:
            self.rows, self.cols = (int(v) for v in f.read().split())

    def _take_focus(self):
        # Keys go to the window under the pointer inside the focus: the
        # terminal's own, not its frame.
        width, height = self._geometry(check=False)
        self.xdotool("mousemove", "--window", self.window, width // 2, height // 2)
        self.xdotool("windowfocus", "--sync", self.window)

    def _calibrate(self):
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            try:
                self.grid = Grid.calibrate(self.picture(), self.rows, self.cols)
                return
            except ValueError as why:
                if time.monotonic() > deadline:
                    raise XTerminalError("no cell grid found in the %s window: %s"
                                         % (self.terminal.name, why))
                time.sleep(0.1)

    # ---- input ----
    def cell_centre(self, row, col):
        return self.grid.centre(row, col)

    def before_pointer(self):
        # The screen model reads the program's bytes as they pass, before the
        # terminal has parsed them: a busy terminal (VTE parses in batches)
        # may not yet have turned mouse reporting on, and takes a click for
        # its own selection. Each mouse action waits until the picture shows
        # what the program drew, or a few seconds, whichever comes first.
        deadline = time.monotonic() + 5.0
        while time.monotonic() < deadline:
            self.model.update()
            before = self.model.output_length
            if not self.picture_faults() and self.model.output_length == before:
                return
            time.sleep(0.1)

    def resize(self, rows, cols):
        """Resizes the window by whole cells; waits until the program's
        terminal has the new size."""
        width, height = self._geometry(check=False)
        width += round((cols - self.model.size[1]) * self.grid.cell_width)
        height += round((rows - self.model.size[0]) * self.grid.cell_height)
        self.xdotool("windowsize", self.window, width, height)
        self.wait_for(lambda: self.model.update() or self.model.size == (rows, cols),
                      what="the terminal to become %d x %d" % (rows, cols))

    # ---- what the program drew ----
    def screen(self):
        self.model.update()
        return self.model.rows()

    # ---- what the terminal shows ----
    def picture(self):
        result = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"],
                                env={**os.environ, "DISPLAY": self.display},
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise XTerminalError("import failed: %s" % result.stderr.decode(errors="replace"))
        return Picture.from_ppm(result.stdout)

    def picture_faults(self, region=None):
        self.model.update()
        picture = self.picture()
        rows, cols = self.model.size
        if not picture.holds(self.grid, rows, cols):
            # Taken while the window was still being sized to the screen the
            # program draws: it does not yet hold every cell, so not yet.
            return ["the picture does not yet hold %d x %d cells" % (rows, cols)]
        try:
            return compare(self.model, picture, self.grid, region)
        except IndexError:
            # A cell of no pixels: the window was mapped smaller than its
            # grid for a moment; the next picture decides.
            return ["the picture has a cell of no pixels yet"]

    def assert_picture_agrees(self, region=None, timeout=None, keep=None):
        """Waits until the window's picture shows what the program drew and
        the program has drawn nothing more meanwhile; else fails naming the
        cells that differ (and saves the picture as `keep` when given)."""
        deadline = time.monotonic() + (timeout or 15.0)
        while True:
            self.model.update()
            before = self.model.output_length
            faults = self.picture_faults(region)
            if not faults and self.model.output_length == before:
                return
            if time.monotonic() > deadline:
                if keep:
                    self.screenshot(keep)
                raise XTerminalError(
                    "the %s window shows something else than the program drew (%d cells):\n%s"
                    "\nthe program drew:\n%s" % (self.terminal.name, len(faults),
                                                "\n".join(faults[:25]), self.screen_text()))
            time.sleep(0.2)
