"""What the tmux and the xterm sessions share: a work directory of their
own, the command line's tail that records the program's exit code and the
terminal's modes once it ends, and waiting on what the screen shows.

A session class gives screen() (the rows shown), and may set `error` (the
exception its waits raise), `default_timeout` and `poll_interval`.

Waiting is by polling with a generous deadline (a slow machine only makes
the test slower, never wrong); nothing here asserts on time.
"""

import os
import shlex
import tempfile
import time


class TerminalSession:
    error = AssertionError
    default_timeout = 20.0
    poll_interval = 0.05

    def __init__(self, prefix):
        self.workdir = tempfile.mkdtemp(prefix=prefix)
        self._exit_path = os.path.join(self.workdir, "exit-code")
        self._stty_path = os.path.join(self.workdir, "stty")

    def __exit__(self, *exc):
        self.close()
        return False

    # ---- the program's end ----
    def shell_line(self, argv):
        """A shell command line that runs argv, then writes its exit code and
        `stty -a`; the stty file appears whole, and last."""
        return "%s; echo $? > %s; stty -a > %s.tmp; mv %s.tmp %s" % (
            " ".join(shlex.quote(a) for a in argv), self._exit_path, self._stty_path,
            self._stty_path, self._stty_path)

    def wait_for_exit(self, timeout=None):
        """Waits until the command line has finished; returns the program's
        exit code as the shell saw it (128+n: killed by signal n)."""
        self.wait_for(lambda: os.path.exists(self._stty_path), timeout,
                      what="the program to end")
        with open(self._exit_path) as f:
            return int(f.read().strip())

    def stty_after(self):
        with open(self._stty_path) as f:
            return f.read()

    # ---- what the terminal shows ----
    def screen_text(self):
        return "\n".join(self.screen())

    def wait_for(self, condition, timeout=None, what="a condition"):
        deadline = time.monotonic() + (self.default_timeout if timeout is None else timeout)
        while True:
            try:
                if condition():
                    return
            except IndexError:
                # A row or a cell asked for while the screen is being resized
                # to fewer: not yet.
                pass
            if time.monotonic() > deadline:
                raise self.error("gave up waiting for %s; the screen shows:\n%s"
                                 % (what, self.screen_text()))
            time.sleep(self.poll_interval)
