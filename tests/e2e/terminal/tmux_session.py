"""Drive a program in a real terminal: a private tmux server for one test.

Each TmuxSession starts its own server (`tmux -L velmora-<pid>-<n>`, no
config file), with one window of the given size whose panes get the given
TERM, running /bin/sh with a plain prompt. Everything is torn down on exit
from the `with` block, whatever happened.

    from tmux_session import TmuxSession, tmux_available

    with TmuxSession(term="screen-256color", rows=25, cols=80) as tmux:
        # Run a command line in the pane's shell; `after` runs once it ends,
        # in the same pane: "stty -a" there shows what the program left.
        tmux.run_in_shell(["./program", "arg"], after_dir=tmp)
        tmux.wait_for(lambda: "Ready" in tmux.screen_text())
        tmux.send_keys("Tab", "C-F4", "F10", "M-f")  # tmux key names
        tmux.send_text("\x1b[<0;10;5M")               # raw bytes (send-keys -l)
        rows = tmux.screen()                          # list of 'rows' strings
        flags = tmux.pane_flags()                     # mouse/cursor/screen modes
        cells = tmux.screen_attributes()              # rows of (char, {"underline", ...})
        code = tmux.wait_for_exit()                   # the program's exit code
        stty = tmux.stty_after()                      # `stty -a` afterwards

    Output capture: tmux.start_output_capture() pipes every byte the pane's
    programs write to a file; tmux.output_bytes() is its size so far and
    tmux.wait_output_settled() waits until it stops growing.

Waiting is by polling with a generous deadline (a slow CI machine only makes
the test slower, never wrong); nothing here asserts on time.
"""

import itertools
import os
import re
import shlex
import shutil
import subprocess
import time
import unicodedata

from terminal_session import TerminalSession

_counter = itertools.count()

DEFAULT_TIMEOUT = 20.0


def tmux_available():
    return shutil.which("tmux") is not None


class TmuxError(AssertionError):
    pass


class TmuxSession(TerminalSession):
    error = TmuxError
    default_timeout = DEFAULT_TIMEOUT

    def __init__(self, term="tmux-256color", rows=25, cols=80, env=None):
        super().__init__(prefix="velmora-tmux-")
        self.term = term
        self.rows = rows
        self.cols = cols
        self.env = dict(env or {})
        self.socket = "velmora-%d-%d" % (os.getpid(), next(_counter))
        self._capture_path = None
        self._flags_marker = None

    # ---- lifetime ----
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()  # no server left behind when the start fails
            raise
        return self

    def start(self):
        # STY empty: the programs are not in the GNU screen that may run the
        # tests, whose session the server would pass on.
        shell_env = ["-e", "PS1=$ ", "-e", "LANG=C.UTF-8", "-e", "LC_ALL=C.UTF-8", "-e", "STY="]
        for name, value in self.env.items():
            shell_env += ["-e", "%s=%s" % (name, value)]
        self.tmux(
            "start-server", ";",
            "set-option", "-g", "default-terminal", self.term, ";",
            "set-option", "-g", "exit-empty", "off", ";",
            "set-option", "-g", "escape-time", "0", ";",
            "new-session", "-d", "-s", "main", "-x", str(self.cols), "-y",
            str(self.rows), *shell_env, "/bin/sh")
        # dash shows "# " to root whatever PS1 says.
        self.wait_for(lambda: self.screen()[0].strip() in ("$", "#"), what="the shell prompt")

    def close(self):
        socket_path = subprocess.run(
            ["tmux", "-L", self.socket, "display-message", "-p", "#{socket_path}"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
        subprocess.run(["tmux", "-L", self.socket, "kill-server"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if socket_path:
            try:
                os.remove(socket_path)  # the server leaves it behind
            except OSError:
                pass
        shutil.rmtree(self.workdir, ignore_errors=True)

    # ---- commands ----
    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise TmuxError("tmux %s failed: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def run_in_shell(self, argv, env=None):
        """Types one command line into the pane's shell: the program, then,
        in the same line so that nothing needs typing into a terminal the
        program may have left broken, its exit code and `stty -a`."""
        for path in (self._exit_path, self._stty_path):
            if os.path.exists(path):
                os.remove(path)
        assignments = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in (env or {}).items())
        script = "%s %s" % (assignments, self.shell_line(argv))
        # Inside a child shell without job control: an interactive shell
        # whose job dies by SIGINT would drop the rest of the line.
        line = "sh -c " + shlex.quote(script.strip())
        self.tmux("send-keys", "-t", "main", "-l", "clear; " + line)
        self.tmux("send-keys", "-t", "main", "Enter")

    def send_keys(self, *keys):
        """Keys by tmux's names: "Tab", "Enter", "F10", "C-F4", "M-f", "BTab"."""
        for key in keys:
            self.tmux("send-keys", "-t", "main", key)

    def send_text(self, text):
        """Bytes as they stand, e.g. an SGR mouse report."""
        self.tmux("send-keys", "-t", "main", "-l", text)

    # ---- what the terminal shows ----
    def screen(self):
        text = self.tmux("capture-pane", "-p", "-t", "main")
        rows = text.split("\n")
        if rows and rows[-1] == "":
            rows.pop()  # the newline after the last row
        return rows

    def screen_attributes(self):
        """The screen as rows of (character, attributes) with attributes a set
        of "bold", "dim", "underline" and "reverse", read from capture-pane's
        escape sequences. A wide character, or one with its marks, is one
        entry."""
        names = {"1": "bold", "2": "dim", "4": "underline", "7": "reverse"}
        ends = {"22": ("bold", "dim"), "24": ("underline",), "27": ("reverse",)}
        text = self.tmux("capture-pane", "-p", "-e", "-t", "main")
        rows = []
        for line in text.split("\n")[: self.rows]:
            on, cells = set(), []
            for sgr, char in re.findall(r"\x1b\[([0-9;:]*)m|(.)", line):
                if char:
                    if unicodedata.combining(char) and cells:
                        cells[-1] = (cells[-1][0] + char, cells[-1][1])
                    else:
                        cells.append((char, frozenset(on)))
                    continue
                parts = (sgr or "0").split(";")
                i = 0
                while i < len(parts):
                    part = parts[i]
                    if part in ("38", "48"):  # a colour: 5;n or 2;r;g;b follows
                        i += 3 if i + 1 < len(parts) and parts[i + 1] == "5" else 5
                        continue
                    if part in ("0", ""):
                        on.clear()
                    elif part in names:
                        on.add(names[part])
                    elif part in ends:
                        on.difference_update(ends[part])
                    i += 1
            rows.append(cells)
        return rows

    def pane_flags(self):
        names = ["mouse_any_flag", "mouse_button_flag", "mouse_sgr_flag",
                 "mouse_standard_flag", "mouse_all_flag", "cursor_flag", "alternate_on",
                 "keypad_cursor_flag", "keypad_flag", "pane_dead"]
        values = self.tmux("display-message", "-p", "-t", "main",
                           " ".join("#{%s}" % n for n in names)).split()
        return dict(zip(names, values))

    # ---- output capture ----
    def start_output_capture(self):
        self._capture_path = os.path.join(self.workdir, "output")
        open(self._capture_path, "wb").close()
        self.tmux("pipe-pane", "-o", "-t", "main", "cat >> %s" % shlex.quote(self._capture_path))

    def output_bytes(self):
        return os.path.getsize(self._capture_path)

    def output(self):
        with open(self._capture_path, "rb") as f:
            return f.read()

    def wait_output_settled(self, quiet=0.3, timeout=DEFAULT_TIMEOUT):
        """Waits until the captured output has not grown for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        size = self.output_bytes()
        stable_since = time.monotonic()
        while time.monotonic() - stable_since < quiet:
            if time.monotonic() > deadline:
                raise TmuxError("the program's output never settled")
            time.sleep(0.05)
            now = self.output_bytes()
            if now != size:
                size = now
                stable_since = time.monotonic()
        return size


def wait_for_line(path, predicate, timeout=DEFAULT_TIMEOUT, tmux=None):
    """Waits until a line of the file at `path` satisfies predicate; returns it."""
    deadline = time.monotonic() + timeout
    while True:
        if os.path.exists(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                for line in f:
                    if predicate(line.rstrip("\n")):
                        return line.rstrip("\n")
        if time.monotonic() > deadline:
            shown = tmux.screen_text() if tmux else ""
            log = open(path).read() if os.path.exists(path) else "(no file)"
            raise TmuxError("gave up waiting for a line in %s; it holds:\n%s\nscreen:\n%s"
                            % (path, log, shown))
        time.sleep(0.05)
