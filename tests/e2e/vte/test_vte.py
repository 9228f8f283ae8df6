"""The windowed mode in xfce4-terminal on a private X server: VTE, the
engine of GNOME Terminal and of most desktop terminals, which keeps Alt+F
and F10 for its own menus. F9 must reach the program and open its File menu
there. Keys go through X by xdotool, as a person's would; VTE has no dump of
its screen, so what the keys did is read from the files on disk.

Environment: VELMORA_BINARY (the built program), VELMORA_SAMPLES (the
shipped collections). Without xfce4-terminal, Xvfb or xdotool, or where the
X server cannot start, the test is skipped (exit 77) and says why.
"""

import os
import shutil
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
from program_directory import ProgramDirectory, assert_cooked  # noqa: E402
from xterm_session import XtermSession, XUnavailable  # noqa: E402

BINARY = os.environ.get("VELMORA_BINARY", "")
SAMPLES = os.environ.get("VELMORA_SAMPLES", "")
TOOLS = ("Xvfb", "xfce4-terminal", "xdotool")


class VteSession(XtermSession):
    """An xfce4-terminal in place of the xterm: the same X server, keys and
    ending of the command line; no screen dump."""

    def start(self, argv):
        missing = [tool for tool in TOOLS if shutil.which(tool) is None]
        if missing:
            raise XUnavailable("missing %s (apt-get install xfce4-terminal xvfb xdotool)"
                               % ", ".join(missing))
        self._start_x()
        script = "%s; exec cat > %s" % (self.shell_line(argv), self._input_path)
        env = dict(os.environ)
        # Its own settings, not the user's; no session bus or manager to find.
        home = os.path.join(self.workdir, "home")
        os.makedirs(home)
        env.update({"DISPLAY": self.display, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
                    "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_CACHE_HOME": os.path.join(home, ".cache"),
                    "XDG_RUNTIME_DIR": self.workdir, "NO_AT_BRIDGE": "1"})
        for name in ("XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "TERM"):
            env.pop(name, None)
        env.update(self.env)
        self._process = subprocess.Popen(
            ["xfce4-terminal", "--disable-server", "--geometry", "%dx%d+0+0" % (self.cols,
                                                                                 self.rows),
             "-x", "/bin/sh", "-c", script],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.workdir)
        self.window = self._wait_for_window()
        self._focus_window()

    def screen(self):
        raise NotImplementedError("VTE has no dump of its screen")


def raw_mode_pid(program_path):
    """The pid of the running program at program_path once its terminal is
    in raw mode (the windows are up and every key reaches it), else None."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % entry) != program_path:
                continue
            tty = os.readlink("/proc/%s/fd/0" % entry)
        except OSError:
            continue
        settings = subprocess.run(["stty", "-F", tty, "-a"], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True).stdout.split()
        if "-icanon" in settings and "-echo" in settings:
            return int(entry)
    return None


class VteEndToEnd(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.exists(BINARY), "VELMORA_BINARY names no program: %r" % BINARY)
        self.program = ProgramDirectory(BINARY, prefix="velmora-vte-", samples=SAMPLES)
        self.addCleanup(self.program.remove)
        self.program.write("QUOTE.FIL", b"POETS.DAT\r\n")
        self.vte = VteSession(rows=25, cols=80)
        self.addCleanup(self.vte.close)

    def wait_for(self, condition, what):
        deadline = time.monotonic() + 30
        while not condition():
            if time.monotonic() > deadline:
                self.fail("gave up waiting for %s" % what)
            time.sleep(0.05)

    def test_f9_opens_the_file_menu(self):
        velmora = os.path.realpath(self.program.file("velmora"))
        try:
            self.vte.start(["sh", "-c", 'cd / && exec "$0"', velmora])
        except XUnavailable as why:
            self.skipTest(str(why))
        self.wait_for(lambda: raw_mode_pid(velmora) is not None, "the windows to take the keys")
        # F9, New Quote File; Home picks the first entry, Enter in the list
        # records it, as OK does.
        self.vte.key("F9", "n", "Home", "Return")
        self.wait_for(lambda: self.program.read("QUOTE.FIL") == b"DEFAULT.DAT\r\n",
                      "QUOTE.FIL to name DEFAULT.DAT")
        # The main window is back: F9 and Exit end the program.
        self.wait_for(lambda: raw_mode_pid(velmora) is not None, "the main window")
        self.vte.key("F9", "x")
        self.assertEqual(self.vte.wait_for_exit(), 0)
        assert_cooked(self, self.vte.stty_after())


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    if result.skipped and not result.failures and not result.errors:
        print("SKIPPED: %s" % result.skipped[0][1])
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
