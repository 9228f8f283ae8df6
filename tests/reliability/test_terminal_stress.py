"""The terminal under stress: the real velmora in tmux at the smallest and
largest sizes, a storm of resizes while a conversion paints its progress,
SIGTERM, SIGHUP and SIGINT while idle and in the middle of a conversion, a
forced crash, a pointer file removed between two picks, and a collection of
escape sequences. Every time the terminal must be back in cooked mode with
the cursor visible (`stty -a` in the same pane), and an interrupted
conversion must leave the earlier binary file whole.

Environment: VELMORA_BINARY (the built program), VELMORA_PRELOADABLE_BINARY
(the same program with a shared C library, for the runs that preload),
VELMORA_SLOW_READS (the preload that slows the reads of one file),
VELMORA_NO_ANONYMOUS_FILES (the preload that refuses O_TMPFILE as exFAT
does), VELMORA_FAIL_NTH_CALL and
VELMORA_FIU_POSIX_PRELOAD (the fault injection over libfiu; empty when libfiu
is not installed), VELMORA_SANITIZER_RUNTIME (the sanitizer runtime to preload
first, in the sanitizer build).
"""

import os
import re
import shlex
import shutil
import signal
import struct
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e",
                                "terminal"))
from program_directory import NO_QUOTE_FILE, SANE_STTY_FLAGS, ProgramDirectory  # noqa: E402
from tmux_session import TmuxSession, tmux_available  # noqa: E402

BINARY = os.environ.get("VELMORA_BINARY", "")
# The same program linked with a shared C library: a static program ignores
# LD_PRELOAD, so every run that preloads a library runs this one.
PRELOADABLE_BINARY = os.environ.get("VELMORA_PRELOADABLE_BINARY", "")
SLOW_READS = os.environ.get("VELMORA_SLOW_READS", "")
NO_ANONYMOUS_FILES = os.environ.get("VELMORA_NO_ANONYMOUS_FILES", "")
FAIL_NTH_CALL = os.environ.get("VELMORA_FAIL_NTH_CALL", "")
FIU_POSIX_PRELOAD = os.environ.get("VELMORA_FIU_POSIX_PRELOAD", "")
SANITIZER_RUNTIME = os.environ.get("VELMORA_SANITIZER_RUNTIME", "")

# The curses library keeps the screen it began when it cannot start; the
# program ends right after, so the leak checker is told to let it be.
CURSES_LEAKS_SUPPRESSED = {"LSAN_OPTIONS": "print_suppressions=0:suppressions=" + os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "terminal", "ncurses_leaks.supp")}

QUOTE_TOP, QUOTE_LEFT = 3, 4
TITLE = "Old proverbs, public domain"
PROVERBS = [
    "A stitch in time saves nine.",
    "Well begun is half done.",
    "Haste makes waste.",
    "Many hands make light work.",
]


def text_collection(lines):
    return b"".join(line.encode() + b"\r\n" if isinstance(line, str) else line + b"\r\n"
                    for line in lines)


def scramble(plain):
    out, k = bytearray(), 90
    for p in plain:
        out.append((p + k) & 0xFF)
        k = p
    return bytes(out)


def binary_collection(lines):
    """The binary quote file the converter writes for these lines."""
    lines = [line.encode() if isinstance(line, str) else line for line in lines]
    out = bytearray(b"Quote Binary File 1.20") + struct.pack("<h", len(lines))
    position = 25 + 6 * len(lines)
    for line in lines:
        out += struct.pack("<ih", position, len(line))
        position += len(line)
    for line in lines:
        out += scramble(line)
    return bytes(out)


def long_collection():
    """Many lines, so that a slowed conversion takes seconds."""
    return ["A long collection"] + [
        "Proverb %d: a stitch in time saves nine; well begun is half done; haste makes waste; "
        "many hands make light work; fortune favours the bold." % i for i in range(1, 30000)]


def ending_signals():
    """Every signal whose default action ends the process and that can be
    caught; SIGPIPE and SIGXFSZ are ignored instead."""
    names = ["SIGHUP", "SIGINT", "SIGQUIT", "SIGILL", "SIGTRAP", "SIGABRT", "SIGBUS", "SIGFPE",
             "SIGUSR1", "SIGSEGV", "SIGUSR2", "SIGALRM", "SIGTERM", "SIGSTKFLT", "SIGXCPU",
             "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR", "SIGSYS"]
    found = [getattr(signal, name) for name in names if hasattr(signal, name)]
    return found + list(range(signal.SIGRTMIN, signal.SIGRTMAX + 1))


def signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "SIGRTMIN+%d" % (number - signal.SIGRTMIN)


def children(pid):
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def processor_seconds(pid):
    """The processor time a process has spent so far, or None once it has
    ended (a zombie included: it has ended, only nobody has reaped it yet)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    if fields[0] in ("Z", "X"):
        return None
    # utime and stime, fields 14 and 15 of the line; fields[0] is field 3.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class TerminalStress(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.exists(BINARY), "VELMORA_BINARY names no program: %r" % BINARY)
        self.program = ProgramDirectory(BINARY, prefix="velmora-stress-")
        self.addCleanup(self.program.remove)
        self.program.write("QUOTE.FIL", b"PROVERBS.DAT\r\n")
        self.program.write("PROVERBS.DAT", text_collection([TITLE] + PROVERBS))
        self.tmux = None

    def open_terminal(self, rows=25, cols=80):
        self.tmux = TmuxSession(rows=rows, cols=cols)
        self.tmux.start()
        self.addCleanup(self.tmux.close)

    def start(self, slow_file=None, rows=25, cols=80, failing_rename=None, errors=None,
              no_anonymous_files=False, env=None, prefix=""):
        """Starts the program from the root directory; `failing_rename` makes
        its first rename fail with that errno, `errors` takes its stderr,
        `prefix` is shell text run before it (a ulimit)."""
        if self.tmux is None:
            self.open_terminal(rows, cols)
        env = self.program_environment(slow_file, failing_rename, no_anonymous_files, env)
        errors = errors or "/dev/null"
        # The redirection first: the shell saves descriptors above 9 around a
        # redirection, which a low limit on open files would refuse.
        self.tmux.run_in_shell(["sh", "-c", 'exec 2>"$1"; ' + prefix + 'cd / && exec "$0"',
                                self.program.file("velmora"), errors], env=env)

    def program_environment(self, slow_file=None, failing_rename=None, no_anonymous_files=False,
                            env=None):
        """The environment of a run with the preloads asked for; the program
        in the directory is then the one that can preload."""
        env = dict(env or {})
        preload = [SANITIZER_RUNTIME] if SANITIZER_RUNTIME else []
        if no_anonymous_files:
            preload.append(NO_ANONYMOUS_FILES)
        if slow_file:
            preload.append(SLOW_READS)
            env.update(VELMORA_SLOW_NAME=slow_file, VELMORA_SLOW_US="40000")
        if failing_rename:
            preload += [FAIL_NTH_CALL, FIU_POSIX_PRELOAD]
            env.update(VELMORA_FAULT_POINTS="posix/io/dir/rename", VELMORA_FAULT_NTH="1",
                       VELMORA_FAULT_ERRNO=str(failing_rename))
        if preload:
            self.assertTrue(os.path.exists(PRELOADABLE_BINARY),
                            "VELMORA_PRELOADABLE_BINARY names no program: %r" % PRELOADABLE_BINARY)
            shutil.copy2(PRELOADABLE_BINARY, self.program.file("velmora"))
            env.update(LD_PRELOAD=" ".join(preload), ASAN_OPTIONS="verify_asan_link_order=0")
        return env

    # ---- the screen ----
    def rows(self):
        return [row.ljust(self.tmux.cols) for row in self.tmux.screen()]

    def wait_for(self, condition, what, timeout=30):
        self.tmux.wait_for(condition, timeout=timeout, what=what)

    def wait_for_text(self, text, timeout=30):
        self.wait_for(lambda: text in self.tmux.screen_text(), repr(text), timeout)

    def wait_for_main_window(self):
        self.wait_for(lambda: self.rows()[QUOTE_TOP][QUOTE_LEFT] == "┌"
                      and TITLE in self.rows()[QUOTE_TOP], "the main window")

    # ---- the program ----
    def program_pid(self):
        """The pid of this test's velmora, found below the pane's shell."""
        program = os.path.realpath(self.program.file("velmora"))
        pane = int(self.tmux.tmux("display-message", "-p", "-t", "main", "#{pane_pid}").strip())
        found = []

        def look():
            stack = children(pane)
            while stack:
                pid = stack.pop()
                try:
                    if os.path.realpath("/proc/%d/exe" % pid) == program:
                        found.append(pid)
                        return True
                except OSError:
                    pass
                stack += children(pid)
            return False

        self.wait_for(look, "the program's process")
        return found[0]

    def assert_ended_sanely(self, expected_code, or_code=None):
        code = self.tmux.wait_for_exit(timeout=60)
        self.assertIn(code, (expected_code, or_code), self.tmux.screen_text())
        stty = self.tmux.stty_after().split()
        for flag in SANE_STTY_FLAGS:
            self.assertIn(flag, stty, "the terminal was left with -%s" % flag)
        flags = self.tmux.pane_flags()
        self.assertEqual(flags["cursor_flag"], "1", flags)
        self.assertEqual(flags["alternate_on"], "0", flags)
        self.assertEqual(flags["mouse_any_flag"], "0", flags)
        self.assertEqual(flags["mouse_sgr_flag"], "0", flags)

    def start_conversion(self, name):
        self.tmux.send_keys("M-f", "c")
        self.wait_for_text("Convert to Binary")
        self.tmux.send_keys("Tab")
        self.tmux.send_text(name)
        self.tmux.send_keys("Tab", "Tab", "Enter")

    # ---- the tests ----
    def test_a_terminal_of_20_by_10(self):
        self.start(rows=10, cols=20)
        # Only the window's top-left corner fits; it is there and takes keys.
        self.wait_for(lambda: self.rows()[QUOTE_TOP][QUOTE_LEFT] == "┌", "the clipped window")
        self.assertTrue(all(len(row.rstrip()) <= 20 for row in self.tmux.screen()))
        self.tmux.send_keys("Enter")  # Another One...
        self.tmux.send_keys("Tab", "Enter")  # That's Enough
        self.assert_ended_sanely(0)

    def test_a_terminal_of_300_by_100(self):
        self.start(rows=100, cols=300)
        self.wait_for_main_window()
        rows = self.rows()
        self.assertEqual(rows[QUOTE_TOP + 16][QUOTE_LEFT], "└")
        self.assertIn("Another One...", rows[QUOTE_TOP + 14])
        # Nothing is drawn beyond the window.
        self.assertEqual(rows[60].strip(), "")
        self.assertEqual(rows[QUOTE_TOP][100:].strip(), "")
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_a_storm_of_resizes_while_a_conversion_paints_its_progress(self):
        lines = long_collection()
        self.program.write("LONG.DAT", text_collection(lines))
        self.start(slow_file="LONG.DAT")
        self.wait_for_main_window()
        self.start_conversion("LONG.DAT")
        self.wait_for_text("% Complete")
        sizes = [(10, 20), (40, 120), (1, 1), (25, 80), (12, 30), (60, 200), (2, 3), (24, 79),
                 (100, 300)]
        resizes = 0
        # Until the new binary file takes its name, at the very end.
        while not os.path.exists(self.program.file("LONG.BIN")) and resizes < 5000:
            rows, cols = sizes[resizes % len(sizes)]
            self.tmux.tmux("resize-window", "-t", "main", "-x", str(cols), "-y", str(rows))
            resizes += 1
            time.sleep(0.01)
        self.assertGreater(resizes, 20, "the conversion ended before the storm")
        self.tmux.tmux("resize-window", "-t", "main", "-x", "80", "-y", "25")
        self.wait_for(lambda: os.path.exists(self.program.file("LONG.BIN"))
                      and "Convert to Binary" not in self.tmux.screen_text(),
                      "the end of the conversion", timeout=120)
        self.wait_for_main_window()
        self.assertEqual(self.program.read("LONG.BIN"), binary_collection(lines))
        self.assertEqual(self.program.names(),
                         ["LONG.BIN", "LONG.DAT", "PROVERBS.DAT", "QUOTE.FIL", "velmora"])
        print("resizes during the conversion: %d" % resizes)
        self.tmux.send_keys("Tab", "Enter")  # That's Enough
        self.assert_ended_sanely(0)

    def test_signals_while_idle(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                self.start()
                self.wait_for_main_window()
                os.kill(self.program_pid(), sig)
                self.assert_ended_sanely(128 + sig)

    def test_every_signal_that_ends_the_program_gives_the_terminal_back(self):
        # The sanitizers report these themselves and end with their exit code, 1.
        reported_by_sanitizer = (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE)
        for sig in ending_signals():
            with self.subTest(signal=signal_name(sig)):
                self.tmux = None  # a fresh terminal, whatever an earlier case left
                self.start()
                self.wait_for_main_window()
                os.kill(self.program_pid(), sig)
                sanitizer_code = 1 if SANITIZER_RUNTIME and sig in reported_by_sanitizer else None
                self.assert_ended_sanely(128 + sig, sanitizer_code)
                print("%s: ended by it, terminal sane" % signal_name(sig))

    def test_sigpipe_and_sigxfsz_are_ignored(self):
        self.start()
        self.wait_for_main_window()
        pid = self.program_pid()
        for sig in (signal.SIGPIPE, signal.SIGXFSZ):
            os.kill(pid, sig)
        self.tmux.send_keys("Enter")  # Another One...: the program still answers
        self.wait_for_main_window()
        self.tmux.send_keys("Tab", "Enter")  # That's Enough
        self.assert_ended_sanely(0)

    def test_signals_in_the_middle_of_a_conversion(self):
        lines = long_collection()
        self.program.write("LONG.DAT", text_collection(lines))
        earlier = binary_collection([TITLE] + PROVERBS)
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig.name):
                self.program.write("LONG.BIN", earlier)
                self.start(slow_file="LONG.DAT")
                self.wait_for_main_window()
                self.start_conversion("LONG.DAT")
                self.wait_for_text("% Complete")
                os.kill(self.program_pid(), sig)
                self.assert_ended_sanely(128 + sig)
                self.assertEqual(self.program.read("LONG.BIN"), earlier,
                                 "the earlier binary file was damaged")

    def test_no_temporary_file_after_an_interrupted_conversion(self):
        lines = long_collection()
        self.program.write("LONG.DAT", text_collection(lines))
        self.start(slow_file="LONG.DAT")
        self.wait_for_main_window()
        self.start_conversion("LONG.DAT")
        self.wait_for_text("% Complete")
        os.kill(self.program_pid(), signal.SIGTERM)
        self.assert_ended_sanely(128 + signal.SIGTERM)
        self.assertEqual(self.program.names(),
                         ["LONG.DAT", "PROVERBS.DAT", "QUOTE.FIL", "velmora"])

    def test_no_temporary_file_where_files_without_a_name_are_refused(self):
        lines = long_collection()
        self.program.write("LONG.DAT", text_collection(lines))
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                for name in self.program.names():  # what an earlier case left
                    if name.startswith(".velmora-"):
                        os.remove(self.program.file(name))
                self.start(slow_file="LONG.DAT", no_anonymous_files=True)
                self.wait_for_main_window()
                self.start_conversion("LONG.DAT")
                # The named temporary file stands beside the target by now.
                self.wait_for(lambda: any(n.startswith(".velmora-") for n in self.program.names()),
                              "the temporary file")
                os.kill(self.program_pid(), sig)
                self.assert_ended_sanely(128 + sig)
                self.assertEqual(self.program.names(),
                                 ["LONG.DAT", "PROVERBS.DAT", "QUOTE.FIL", "velmora"])

    # ---- a terminal that goes away and sends no SIGHUP ----
    def start_detached(self, command, env=None):
        """Runs the shell command line alone in a tmux server of its own, as
        `tmux new -d COMMAND` does; kill_server() closes its terminal."""
        self.tmux = TmuxSession()
        self.addCleanup(self.tmux.close)
        assignments = []
        for name, value in {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", **(env or {})}.items():
            assignments += ["-e", "%s=%s" % (name, value)]
        self.tmux.tmux("new-session", "-d", "-s", "main", "-x", "80", "-y", "25", *assignments,
                       command)

    def kill_server(self):
        socket_path = self.tmux.tmux("display-message", "-p", "#{socket_path}").strip()
        self.tmux.tmux("kill-server")
        if os.path.exists(socket_path):
            os.remove(socket_path)  # the server leaves it behind

    def program_pids(self):
        """Every running copy of this test's velmora."""
        program = os.path.realpath(self.program.file("velmora"))
        found = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and os.path.realpath("/proc/%s/exe" % entry) == program:
                    found.append(int(entry))
            except OSError:
                pass
        return found

    def the_program_pid(self):
        self.wait_for(lambda: len(self.program_pids()) == 1, "one running program")
        return self.program_pids()[0]

    def assert_ends_without_spinning(self, pid, seconds_before):
        """The program ends within seconds of losing its terminal and spends
        next to no processor time meanwhile; a loop that goes on polling the
        dead terminal spins at full speed and never ends."""
        deadline = time.monotonic() + 10
        spent = 0.0
        while True:
            now = processor_seconds(pid)
            if now is None:
                break
            spent = now - seconds_before
            if time.monotonic() > deadline:
                os.kill(pid, signal.SIGKILL)
                self.fail("the program lived on 10 s after its terminal went away and spent "
                          "%.2f s of processor time meanwhile" % spent)
            time.sleep(0.05)
        self.assertLess(spent, 1.0, "processor seconds spent after the terminal went away")
        print("processor time spent after the terminal went away: %.2f s" % spent)

    def test_a_terminal_gone_without_a_hang_up_signal_ends_the_program(self):
        # In a session of its own the program has no controlling terminal, so
        # the system sends it no SIGHUP when the terminal closes: it meets
        # only the hang-up on its input.
        self.start_detached("setsid -w " + shlex.quote(self.program.file("velmora")))
        self.wait_for_main_window()
        pid = self.the_program_pid()
        before = processor_seconds(pid)
        self.kill_server()
        self.assert_ends_without_spinning(pid, before)

    def test_a_terminal_gone_ends_the_program_as_sighup_does(self):
        """Idle, and in the middle of a conversion whose temporary file has a
        name, with SIGHUP left as it is and ignored: the status of an end by
        SIGHUP, no temporary file, and the earlier binary file whole."""
        lines = long_collection()
        self.program.write("LONG.DAT", text_collection(lines))
        earlier = binary_collection([TITLE] + PROVERBS)
        status_dir = tempfile.mkdtemp(prefix="velmora-status-")
        self.addCleanup(shutil.rmtree, status_dir, True)
        for converting in (False, True):
            for sighup in ("default", "ignored"):
                with self.subTest(converting=converting, sighup=sighup):
                    self.program.write("LONG.BIN", earlier)
                    status = os.path.join(status_dir, "%s-%s" % (converting, sighup))
                    env = self.program_environment(slow_file="LONG.DAT", no_anonymous_files=True)
                    # The shell in the new session records the program's status.
                    script = ("trap '' HUP; " if sighup == "ignored" else "") + \
                        '"$0"; echo $? > "$1.tmp" && mv "$1.tmp" "$1"'
                    self.start_detached(" ".join(shlex.quote(word) for word in (
                        "setsid", "-w", "sh", "-c", script, self.program.file("velmora"), status)),
                        env)
                    self.wait_for_main_window()
                    if converting:
                        self.start_conversion("LONG.DAT")
                        self.wait_for(lambda: any(n.startswith(".velmora-")
                                                  for n in self.program.names()),
                                      "the temporary file")
                    pid = self.the_program_pid()
                    before = processor_seconds(pid)
                    self.kill_server()
                    self.assert_ends_without_spinning(pid, before)
                    self.tmux.wait_for(lambda: os.path.exists(status), what="the recorded status")
                    with open(status) as f:
                        self.assertEqual(int(f.read()), 128 + signal.SIGHUP)
                    self.assertEqual(self.program.read("LONG.BIN"), earlier,
                                     "the earlier binary file was damaged")
                    self.assertEqual(self.program.names(), ["LONG.BIN", "LONG.DAT",
                                                            "PROVERBS.DAT", "QUOTE.FIL",
                                                            "velmora"])

    def test_a_crash(self):
        for sig in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE):
            with self.subTest(signal=sig.name):
                self.start()
                self.wait_for_main_window()
                os.kill(self.program_pid(), sig)
                # In the sanitizer build the sanitizer reports these three
                # itself and ends with its own exit code, 1.
                sanitizer_code = 1 if SANITIZER_RUNTIME and sig != signal.SIGABRT else None
                self.assert_ended_sanely(128 + sig, sanitizer_code)

    def test_pointer_file_removed_between_two_picks(self):
        self.start()
        self.wait_for_main_window()
        os.remove(self.program.file("QUOTE.FIL"))
        self.tmux.send_keys("Enter")  # Another One...
        self.wait_for_text(NO_QUOTE_FILE)
        # The caption keeps the title of the collection read last.
        self.assertIn(TITLE, self.rows()[QUOTE_TOP])
        self.tmux.send_keys("Tab", "Enter")
        self.assert_ended_sanely(0)

    def test_a_collection_of_escape_sequences_never_reaches_the_terminal(self):
        title = b"Title \x1b]0;window title\x07 \x1b[31mred"
        quote = b"\x1b[2J\x1b[H\x1b]52;c;cm0gLXJmIH4=\x07\x07 bell \x1b[?1049l \x9b31m \xc2\x9b0m end"
        self.program.write("PROVERBS.DAT", text_collection([title, quote]))
        self.open_terminal()
        self.tmux.start_output_capture()
        self.start()
        self.wait_for(lambda: self.rows()[QUOTE_TOP][QUOTE_LEFT] == "┌"
                      and "end" in self.tmux.screen_text(), "the main window")
        self.tmux.wait_output_settled()
        output = self.tmux.output()
        for raw in (b"\x1b]52", b"\x1b]0;", b"\x07", b"\x1b[31mred", b"\x1b[2J\x1b[H",
                    b"\x1b[?1049l \xc2", b"\x9b31m", b"\xc2\x9b"):
            self.assertNotIn(raw, output, "the collection's %r reached the terminal" % raw)
        # The window stands whole; the escape bytes show as glyphs.
        rows = self.rows()
        self.assertEqual(rows[QUOTE_TOP + 16][QUOTE_LEFT], "└")
        self.assertIn("bell", self.tmux.screen_text())
        self.tmux.send_keys("Tab", "Enter")
        self.assert_ended_sanely(0)


    def test_file_names_of_escape_sequences_never_reach_the_terminal(self):
        hostile = [b"\x1b]52;c;aGk=\x07.DAT", b"\x1b[2J\x1b[H.DAT", b"\xff\xfe\x9b1m.DAT"]
        for name in hostile:
            with open(os.path.join(self.program.path.encode(), name), "wb") as f:
                f.write(text_collection(["Named to harm", "Sticks and stones."]))
        self.open_terminal()
        self.tmux.start_output_capture()
        self.start()
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("Choose Quote File")
        # The names are listed, their control bytes drawn as glyphs.
        self.wait_for_text("\u2190]52;c;aGk=\u2022")
        self.tmux.send_keys("Down", "Down")
        self.tmux.wait_output_settled()
        self.tmux.send_keys("Tab", "Tab", "Enter")  # Cancel
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "c")
        self.wait_for_text("Convert to Binary")
        self.tmux.send_keys("Down", "Down")
        self.tmux.wait_output_settled()
        output = self.tmux.output()
        for raw in (b"\x1b]52", b"\x07", b"\x1b[2J\x1b[H.", b"\x9b1m", b"\xff\xfe"):
            self.assertNotIn(raw, output, "a file name's %r reached the terminal" % raw)
        self.tmux.send_keys("Tab", "Tab", "Enter")  # Cancel
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_names_a_pointer_file_cannot_hold_are_not_offered(self):
        # The pointer file holds one line: a carriage return or an end-of-file
        # mark would cut the name short, a line feed split the line for any
        # other reader.
        for name in (b"CR\rNAME.DAT", b"LF\nNAME.DAT", b"EOF\x1aNAME.DAT", b"GOOD.DAT"):
            with open(os.path.join(self.program.path.encode(), name), "wb") as f:
                f.write(text_collection(["Named", "Sticks and stones."]))
        self.start()
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("Choose Quote File")
        self.wait_for_text("GOOD.DAT")
        self.assertIn("PROVERBS.DAT", self.tmux.screen_text())
        self.assertNotIn("NAME.DAT", self.tmux.screen_text())
        self.tmux.send_keys("Tab", "Tab", "Enter")  # Cancel
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_an_unknown_terminal_type_is_named_escaped(self):
        errors = os.path.join(tempfile.mkdtemp(prefix="velmora-errors-"), "errors")
        self.addCleanup(shutil.rmtree, os.path.dirname(errors), True)
        # Made by the shell, so that no escape byte is typed into the pane.
        self.start(errors=errors, env=CURSES_LEAKS_SUPPRESSED,
                   prefix="TERM=\"$(printf '\\033]0;owned\\007\\033[2Jnone')\" && export TERM && ")
        self.assert_ended_sanely(255)
        with open(errors, "rb") as f:
            report = f.read()
        self.assertIn(b"\\x1b]0;owned\\x07\\x1b[2Jnone", report)
        self.assertNotIn(b"\x1b", report)
        self.assertNotIn(b"\x07", report)

    @unittest.skipIf(SANITIZER_RUNTIME, "the sanitizers need descriptors of their own to check "
                     "the program, so at these limits they fail first")
    def test_few_free_file_descriptors_give_the_real_cause(self):
        for limit in range(4, 12):
            with self.subTest(open_files=limit):
                errors = os.path.join(tempfile.mkdtemp(prefix="velmora-errors-"), "errors")
                self.addCleanup(shutil.rmtree, os.path.dirname(errors), True)
                self.start(errors=errors, prefix="ulimit -n %d && " % limit)
                # Either the windows come up, or the program says why not.
                self.wait_for(lambda: os.path.exists(self.tmux._stty_path)
                              or TITLE in self.tmux.screen_text(), "the windows or the end")
                if not os.path.exists(self.tmux._stty_path):
                    self.tmux.send_keys("M-f", "x")
                    self.assert_ended_sanely(0)
                    continue
                self.assert_ended_sanely(255)
                with open(errors, "rb") as f:
                    report = f.read()
                self.assertNotIn(b"unknown", report)
                self.assertIn(b"Too many open files", report)

    def test_a_failing_run_in_the_background_does_not_wait_for_a_key(self):
        os.remove(self.program.file("PROVERBS.DAT"))  # QUOTE.FIL names it; no DEFAULT.DAT
        self.open_terminal()
        env = {"LD_PRELOAD": SANITIZER_RUNTIME} if SANITIZER_RUNTIME else {}
        # A shell with job control, so that the run is a background job of the
        # terminal, with the terminal on its standard input and error.
        self.tmux.run_in_shell(["bash", "-c", 'set -m; "$0" /F & wait $!',
                                self.program.file("velmora")], env=env)
        self.assert_ended_sanely(255)
        self.assertIn("File not found in module STARTUP  at address ", self.tmux.screen_text())
        self.assertNotIn("Press any key", self.tmux.screen_text())

    def test_sigint_at_the_key_prompt_gives_the_terminal_back(self):
        os.remove(self.program.file("PROVERBS.DAT"))  # QUOTE.FIL names it; no DEFAULT.DAT
        self.open_terminal()
        env = {"LD_PRELOAD": SANITIZER_RUNTIME} if SANITIZER_RUNTIME else {}
        self.tmux.run_in_shell([self.program.file("velmora"), "/F"], env=env)
        self.wait_for_text("Press any key to return to system")
        # What Ctrl+C sends, to the program alone: the pane's shell would die of
        # it too before it could report.
        os.kill(self.program_pid(), signal.SIGINT)
        self.assert_ended_sanely(128 + signal.SIGINT)

    def assert_report(self, errors, message, module):
        with open(errors, "rb") as f:
            report = f.read()
        pattern = rb"\r\n%s in module %s at address [0-9A-F]{4}:[0-9A-F]{4}\r\n" % (
            re.escape(message.encode()), re.escape(module.encode()))
        self.assertRegex(report, pattern)

    @unittest.skipUnless(FAIL_NTH_CALL and FIU_POSIX_PRELOAD, "libfiu is not installed")
    def test_a_pointer_file_that_cannot_be_saved_ends_with_its_report(self):
        self.program.write("OTHER.DAT", text_collection(["Other", "Another saying."]))
        names = self.program.names()
        errors = os.path.join(tempfile.mkdtemp(prefix="velmora-errors-"), "errors")
        self.addCleanup(shutil.rmtree, os.path.dirname(errors), True)
        self.start(failing_rename=28, errors=errors)  # ENOSPC
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("Choose Quote File")
        self.tmux.send_keys("Down")
        self.wait_for_text("OTHER.DAT")
        self.tmux.send_keys("Enter")  # as a double click: OK
        self.assert_ended_sanely(255)
        self.assert_report(errors, "Disk full", "NEWFILE ")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"PROVERBS.DAT\r\n")
        self.assertEqual(self.program.names(), names)

    @unittest.skipUnless(FAIL_NTH_CALL and FIU_POSIX_PRELOAD, "libfiu is not installed")
    def test_a_binary_file_that_cannot_be_saved_ends_with_its_report(self):
        earlier = binary_collection([TITLE] + PROVERBS)
        self.program.write("PROVERBS.BIN", earlier)
        names = self.program.names()
        errors = os.path.join(tempfile.mkdtemp(prefix="velmora-errors-"), "errors")
        self.addCleanup(shutil.rmtree, os.path.dirname(errors), True)
        self.start(failing_rename=5, errors=errors)  # EIO
        self.wait_for_main_window()
        self.start_conversion("PROVERBS.DAT")
        self.assert_ended_sanely(255)
        self.assert_report(errors, "Device I/O error", "STARTUP ")
        self.assertEqual(self.program.read("PROVERBS.BIN"), earlier)
        self.assertEqual(self.program.names(), names)


if __name__ == "__main__":
    unittest.main()
