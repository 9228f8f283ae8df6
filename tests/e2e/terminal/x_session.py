"""What the sessions in an X terminal share, xterm's (xterm_session.py) and
any terminal's (x_terminal_session.py): a private X server (Xvfb), the
terminal's process on it, keys and the mouse through X (xdotool, the XTEST
extension, so that the terminal itself makes the bytes the program reads),
its picture and what it sent after the program ended.

A session class starts its terminal as `self._process`, finds its window
(`self.window`) and gives cell_centre(row, col), the middle of a cell in
the window's pixels. It may set `tools` and `packages` (what the X server
and the input need, and where to get them) and `screen_size`.
"""

import os
import shutil
import subprocess
import time

from terminal_session import TerminalSession

DEFAULT_TIMEOUT = 30.0


class XUnavailable(Exception):
    """The X server or one of the tools cannot be had here."""


class XSession(TerminalSession):
    default_timeout = DEFAULT_TIMEOUT
    poll_interval = 0.1
    tools = ("Xvfb", "xdotool", "import")
    packages = "xvfb xdotool imagemagick"
    screen_size = (1024, 768)

    def __init__(self, prefix):
        super().__init__(prefix=prefix)
        self.display = None
        self.window = None
        self._xvfb = self._process = None
        self._input_path = os.path.join(self.workdir, "input-after")

    def __enter__(self):
        return self

    # ---- lifetime ----
    def _start_x(self):
        missing = [tool for tool in self.tools if shutil.which(tool) is None]
        if missing:
            raise XUnavailable("missing %s (apt-get install %s)"
                               % (", ".join(missing), self.packages))
        read_end, write_end = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % self.screen_size,
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            self._xvfb.wait()
            raise XUnavailable("the X server (Xvfb) could not start")
        self.display = ":" + number.decode()

    def close(self):
        for process in (self._process, self._xvfb):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._process = self._xvfb = None
        shutil.rmtree(self.workdir, ignore_errors=True)

    # ---- X ----
    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *[str(a) for a in args]],
                                env={**os.environ, "DISPLAY": self.display},
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check and result.returncode != 0:
            raise self.error("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                        result.stderr.strip()))
        return result.stdout

    def _geometry(self, window=None, check=True):
        """The width and height of the window (the terminal's unless
        named); 0 x 0 for one xdotool cannot read, unless `check`."""
        values = {}
        out = self.xdotool("getwindowgeometry", "--shell", window or self.window, check=check)
        for line in out.splitlines():
            name, _, value = line.partition("=")
            values[name] = value
        return int(values.get("WIDTH", 0)), int(values.get("HEIGHT", 0))

    def _focus_window(self):
        """Gives the window the keyboard focus; a window still being mapped
        refuses it for a moment (BadMatch), so that is tried again."""
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while True:
            try:
                self._take_focus()
                return
            except self.error:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def _take_focus(self):
        self.xdotool("windowfocus", "--sync", self.window)

    # ---- input ----
    def key(self, *names):
        """Keys by xdotool's names: "Tab", "Return", "alt+f", "ctrl+F4"."""
        for name in names:
            self.xdotool("key", "--clearmodifiers", name)

    def type(self, text):
        self.xdotool("type", "--delay", "30", text)

    def before_pointer(self):
        """Called before each mouse action; a session that can tell when the
        terminal has caught up with the program waits for that here."""

    def move_to(self, row, col):
        x, y = self.cell_centre(row, col)
        self.xdotool("mousemove", "--window", self.window, x, y)

    def click(self, row, col, button=1):
        self.before_pointer()
        self.move_to(row, col)
        self.xdotool("click", button)

    def drag(self, start, end, steps=4):
        """Left button down on start, moved cell by cell to end, released."""
        self.before_pointer()
        self.move_to(*start)
        self.xdotool("mousedown", 1)
        for step in range(1, steps + 1):
            self.move_to(round(start[0] + (end[0] - start[0]) * step / steps),
                         round(start[1] + (end[1] - start[1]) * step / steps))
        self.xdotool("mouseup", 1)

    def wheel(self, row, col, direction, notches=1):
        self.before_pointer()
        self.move_to(row, col)
        self.xdotool("click", "--repeat", notches, 4 if direction == "up" else 5)

    # ---- what the terminal shows ----
    def screenshot(self, path):
        subprocess.run(["import", "-window", self.window, path],
                       env={**os.environ, "DISPLAY": self.display}, check=True)

    # ---- after the program ----
    def input_after(self, lines=1, timeout=DEFAULT_TIMEOUT):
        """What the terminal sent after the program ended, once `lines`
        lines of it have arrived."""
        deadline = time.monotonic() + timeout
        while True:
            if os.path.exists(self._input_path):
                with open(self._input_path, "rb") as f:
                    data = f.read()
                if data.count(b"\n") >= lines:
                    return data
            if time.monotonic() > deadline:
                raise self.error("the terminal sent nothing after the program ended")
            time.sleep(0.1)
