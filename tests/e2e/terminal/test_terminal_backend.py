"""The terminal backend in a real terminal (tmux), through terminal_probe: keys
and mouse reports arrive as the right events under the given TERM, a repaint
after one key sends only what changed, a resize is reported, and every way
out gives the terminal back in cooked mode with the cursor shown and the
mouse off.

    test_terminal_backend.py PROBE TERM      (exit 77 when tmux is missing)
    test_terminal_backend.py PROBE --no-terminal
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import unicodedata
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, tmux_available, wait_for_line  # noqa: E402

PROBE = None
TERM = None
EIGHT_COLOUR_TERMS = {"screen"}

# tmux key name -> the event the probe must log for it.
KEY_CASES = [
    ("C-F4", "key Ctrl+F4"),
    ("C-F10", "key Ctrl+F10"),
    ("F10", "key F10"),
    ("F1", "key F1"),
    ("M-f", "key Alt+f"),
    ("M-Space", "key Alt+Space"),
    ("Tab", "key Tab"),
    ("BTab", "key BackTab"),
    ("Enter", "key Enter"),
    ("Escape", "key Escape"),
    ("BSpace", "key Backspace"),
    ("Up", "key Up"),
    ("C-Up", "key Ctrl+Up"),
    ("S-Left", "key Shift+Left"),
    ("Home", "key Home"),
    ("End", "key End"),
    ("PPage", "key PageUp"),
    ("NPage", "key PageDown"),
    ("DC", "key Delete"),
    ("S-F5", "key Shift+F5"),
    ("z", "key z"),
]

# The window keys in the forms of terminals whose entry is not the one in
# use, sent as raw bytes: rxvt-unicode's, konsole's, and Alt as the eighth
# bit, a character of its own here.
OTHER_FORMS = [
    ("\x1b[14^", "key Ctrl+F4"),
    ("\x1b[21^", "key Ctrl+F10"),
    ("\x1bOb", "key Ctrl+Down"),
    ("\x1bOa", "key Ctrl+Up"),
    ("\x1b[6^", "key Ctrl+PageDown"),
    ("\x1b[a", "key Shift+Up"),
    ("\x1bO5S", "key Ctrl+F4"),
    ("\x1b[17;5~", "key Ctrl+F6"),
    ("\u00e6", "key \u00e6"),
]

# Raw SGR reports as a terminal sends them: column and row count from 1.
MOUSE_CASES = [
    ("\x1b[<0;11;6M", "mouse press left 5,10"),
    ("\x1b[<0;11;6m", "mouse release left 5,10"),
    ("\x1b[<32;14;8M", "mouse drag left 7,13"),
    ("\x1b[<2;80;25M", "mouse press right 24,79"),
    ("\x1b[<64;3;3M", "mouse wheelup none 2,2"),
    ("\x1b[<65;3;3M", "mouse wheeldown none 2,2"),
    ("\x1b[<16;1;1M", "mouse Ctrl+press left 0,0"),
]


def process_state(pid):
    """The one-letter state of a process (R, S, T for stopped, ...)."""
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0]


class ProbeRun:
    """One run of the probe in a fresh tmux server."""

    def __init__(self, tmux, env=None):
        self.tmux = tmux
        self.log = os.path.join(tmux.workdir, "probe.log")
        tmux.run_in_shell([PROBE, self.log], env=env)
        ready = wait_for_line(self.log, lambda line: line.startswith("ready"), tmux=tmux)
        self.pid = int(re.search(r"pid=(\d+)", ready).group(1))
        self.ready = ready

    def lines(self):
        with open(self.log, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def events(self):
        return [line[len("event "):] for line in self.lines() if line.startswith("event ")]

    def wait_event(self, expected):
        wait_for_line(self.log, lambda line: line == "event " + expected, tmux=self.tmux)

    def wait_events(self, count):
        self.tmux.wait_for(lambda: len(self.events()) >= count, what="%d events" % count)
        return self.events()


class TerminalBackendInTmux(unittest.TestCase):
    def assert_terminal_sane(self, tmux):
        flags = tmux.pane_flags()
        for flag in ("mouse_any_flag", "mouse_button_flag", "mouse_sgr_flag",
                     "mouse_standard_flag", "mouse_all_flag", "alternate_on",
                     "keypad_cursor_flag", "keypad_flag"):
            self.assertEqual(flags[flag], "0", "%s still on after the end: %s" % (flag, flags))
        self.assertEqual(flags["cursor_flag"], "1", "cursor hidden after the end: %s" % flags)
        words = tmux.stty_after().split()
        for setting in ("icanon", "echo", "icrnl", "isig", "opost"):
            self.assertIn(setting, words, "stty -a after the end: %s" % " ".join(words))

    def test_keys_arrive_as_events(self):
        with TmuxSession(term=TERM) as tmux:
            probe = ProbeRun(tmux)
            self.assertIn("ready 25x80 colours=%d" % (0 if TERM == "vt100" else 1), probe.ready)
            flags = tmux.pane_flags()
            self.assertEqual((flags["mouse_button_flag"], flags["mouse_sgr_flag"]), ("1", "1"),
                             "drag reporting in SGR form is on while running: %s" % flags)
            if TERM != "vt100":  # vt100 can neither hide the cursor nor switch screens
                self.assertEqual(flags["cursor_flag"], "0")
                self.assertEqual(flags["alternate_on"], "1")
            for count, (key, _) in enumerate(KEY_CASES, start=1):
                tmux.send_keys(key)
                # One at a time: Escape followed at once by another key is Alt+key.
                probe.wait_events(count)
            self.assertEqual(probe.events(), [expected for _, expected in KEY_CASES])
            tmux.send_text("\u00e9\u65e5")  # typed text is UTF-8
            events = probe.wait_events(len(KEY_CASES) + 2)
            self.assertEqual(events[-2:], ["key \u00e9", "key \u65e5"])
            tmux.send_keys("q")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assertEqual(probe.lines()[-1], "end")
            self.assert_terminal_sane(tmux)

    def test_other_terminals_forms_of_the_window_keys_arrive_as_events(self):
        with TmuxSession(term=TERM) as tmux:
            probe = ProbeRun(tmux)
            for count, (sequence, _) in enumerate(OTHER_FORMS, start=1):
                tmux.send_text(sequence)
                probe.wait_events(count)
            self.assertEqual(probe.events(), [expected for _, expected in OTHER_FORMS])
            tmux.send_keys("q")
            self.assertEqual(tmux.wait_for_exit(), 0)

    def test_mouse_reports_arrive_as_events(self):
        with TmuxSession(term=TERM) as tmux:
            probe = ProbeRun(tmux)
            for report, _ in MOUSE_CASES:
                tmux.send_text(report)
            probe.wait_events(len(MOUSE_CASES))
            self.assertEqual(probe.events(), [expected for _, expected in MOUSE_CASES])
            # The probe names the last event on its screen.
            tmux.wait_for(lambda: "last: mouse Ctrl+press left 0,0" in tmux.screen_text(),
                          what="the last event on the screen")
            tmux.send_keys("q")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assert_terminal_sane(tmux)

    def test_screen_shows_colours_and_wide_glyphs(self):
        with TmuxSession(term=TERM) as tmux:
            ProbeRun(tmux)
            tmux.wait_for(lambda: "Velmora terminal probe" in tmux.screen_text())
            rows = tmux.screen()
            self.assertIn("Gr\u00fc\u00dfe \u2500\u2502  \u65e5", rows[6])
            # One run: the accent over its letter, the wide glyph inside the
            # coloured part, a blank where a wide glyph would need a column
            # the row does not have; nothing spills into the next row, and
            # the last cell of the screen holds its letter.
            self.assertEqual(unicodedata.normalize("NFC", rows[8]).rstrip(),
                             " Caf\u00e9 red \u6708 end")
            self.assertEqual(rows[9].strip(), "")
            self.assertTrue(rows[-1].endswith("Z"), rows[-1])
            styled = tmux.tmux("capture-pane", "-p", "-e", "-t", "main").split("\n")
            if TERM != "vt100":
                # The colour changes inside the run: dark on grey, white on red, and back.
                self.assertRegex(styled[8], r"Caf.*\x1b\[[0-9;]*41m.*red.*\x1b\[[0-9;]*47m.*end")
            if TERM == "vt100":
                # No colours: the marked cells are in reverse video.
                self.assertRegex(styled[0], r"\x1b\[[0-9;]*7m *q ends")
                self.assertNotRegex(styled[4], r"\x1b\[[0-9;]*4[0-7]m")
            else:
                # White on blue title (DOS 15 on 1), a blue swatch (DOS 1) in the strip.
                self.assertRegex(styled[0], r"\x1b\[[0-9;]*44m")
                if TERM in EIGHT_COLOUR_TERMS:
                    # Bright foregrounds are bold on a terminal of eight colours.
                    self.assertRegex(styled[0], r"^\x1b\[1m\x1b\[37m\x1b\[44m Velmora")
                else:
                    self.assertRegex(styled[0], r"^\x1b\[97m\x1b\[44m Velmora")
                self.assertRegex(styled[4], r"\x1b\[[0-9;]*44m")
                self.assertRegex(styled[4], r"\x1b\[[0-9;]*41m")  # DOS 4 is red
                self.assertRegex(styled[4], r"\x1b\[[0-9;]*46m")  # DOS 3 is cyan
            tmux.send_keys("q")
            tmux.wait_for_exit()

    def test_repaint_after_one_key_sends_only_the_change(self):
        with TmuxSession(term=TERM) as tmux:
            probe = ProbeRun(tmux)
            tmux.wait_for(lambda: "last: none" in tmux.screen_text())
            tmux.start_output_capture()
            tmux.send_keys("z")
            probe.wait_event("key z")
            wait_for_line(probe.log, lambda line: line.startswith("present bytes="), tmux=tmux)
            logged = int([line for line in probe.lines()
                          if line.startswith("present bytes=")][-1].split("=")[1])
            # tmux passes the bytes on in its own time; wait for them all.
            tmux.wait_for(lambda: tmux.output_bytes() >= logged, what="the repaint's bytes")
            captured = tmux.wait_output_settled()
            print("\n[%s] one key press repainted with %d bytes on the pty (%d counted by the "
                  "backend)" % (TERM, captured, logged), file=sys.stderr)
            self.assertGreater(captured, 0)
            # A full repaint of 25 x 80 cells is well over 2000 bytes.
            self.assertLess(captured, 300)
            self.assertEqual(logged, captured)
            # The whole repaint in one write(), not one for each jump of the cursor.
            writes = [line for line in probe.lines() if line.startswith("present writes=")]
            self.assertEqual(writes[-1], "present writes=1")
            tmux.send_keys("q")
            tmux.wait_for_exit()

    def test_resize_is_reported(self):
        with TmuxSession(term=TERM) as tmux:
            probe = ProbeRun(tmux)
            tmux.tmux("resize-window", "-t", "main", "-x", "100", "-y", "30")
            probe.wait_event("resize 30x100")
            tmux.wait_for(lambda: "last: resize 30x100" in tmux.screen_text())
            tmux.send_keys("q")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assert_terminal_sane(tmux)

    def test_a_stop_gives_the_terminal_back_until_the_program_goes_on(self):
        with TmuxSession(term=TERM) as tmux:
            probe = ProbeRun(tmux)
            tty = tmux.tmux("display-message", "-p", "-t", "main", "#{pane_tty}").strip()
            # The second stop finds the guard in place again; the third comes
            # right behind a key, while its repaint may be under way.
            for round_number in (1, 2, 3):
                if round_number == 3:
                    tmux.send_keys("z")
                os.kill(probe.pid, signal.SIGTSTP)
                # Stopped means the terminal has been given back first.
                tmux.wait_for(lambda: process_state(probe.pid) == "T",
                              what="the probe to stop")
                flags = tmux.pane_flags()
                self.assertEqual((flags["mouse_button_flag"], flags["cursor_flag"]), ("0", "1"))
                with open(tty) as terminal:
                    stty = subprocess.run(["stty", "-a"], stdin=terminal, text=True,
                                          stdout=subprocess.PIPE).stdout.split()
                self.assertIn("icanon", stty)
                self.assertIn("echo", stty)
                os.kill(probe.pid, signal.SIGCONT)
                # The mouse goes back on last, after the raw mode.
                tmux.wait_for(lambda: tmux.pane_flags()["mouse_sgr_flag"] == "1",
                              what="the mouse to be back after SIGCONT")
                if round_number < 3:
                    tmux.send_keys("z")
                probe.wait_events(round_number)
            self.assertEqual(probe.events(), ["key z", "key z", "key z"])
            tmux.send_keys("q")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assert_terminal_sane(tmux)

    def test_an_unknown_terminal_type_says_so_in_one_line_and_ends_with_255(self):
        with TmuxSession(term=TERM) as tmux:
            log = os.path.join(tmux.workdir, "probe.log")
            suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                        "ncurses_leaks.supp")
            tmux.run_in_shell([PROBE, log], env={"TERM": "no-such-terminal",
                                                 "LSAN_OPTIONS": "print_suppressions=0:suppressions=" +
                                                 suppressions})
            self.assertEqual(tmux.wait_for_exit(), 255)
            shown = [row for row in tmux.screen() if row.strip() not in ("", "$", "#")]
            self.assertEqual(shown, ['terminal_probe: the terminal type "no-such-terminal" is '
                                     'unknown'])
            self.assert_terminal_sane(tmux)

    def test_every_way_out_restores_the_terminal(self):
        # (how it ends, the exit code the shell sees)
        cases = [
            ("key q", 0),
            ("SIGTERM", 128 + signal.SIGTERM),
            ("SIGINT", 128 + signal.SIGINT),
            ("SIGHUP", 128 + signal.SIGHUP),
            ("key s", 128 + signal.SIGSEGV),  # a crash
            ("key a", 128 + signal.SIGABRT),  # abort()
            ("key t", 128 + signal.SIGABRT),  # an exception nobody catches
            ("key x", 3),  # exit() without unwinding
        ]
        for how, expected_code in cases:
            with self.subTest(how=how), TmuxSession(term=TERM) as tmux:
                # Sanitizer builds report the crash themselves; let them.
                probe = ProbeRun(tmux, env={"VELMORA_PROBE_CRASH": "1",
                                            "ASAN_OPTIONS": "detect_leaks=0"})
                if how.startswith("key "):
                    tmux.send_keys(how[4:])
                else:
                    os.kill(probe.pid, getattr(signal, how))
                code = tmux.wait_for_exit()
                if how == "key s" and code != expected_code:
                    # Under AddressSanitizer the crash ends through its own report.
                    self.assertIn(code, (1, 128 + signal.SIGABRT), how)
                else:
                    self.assertEqual(code, expected_code, how)
                self.assert_terminal_sane(tmux)


class WithoutATerminal(unittest.TestCase):
    def test_says_so_in_one_line_and_ends_with_255(self):
        with tempfile.TemporaryDirectory() as tmp:
            result = subprocess.run([PROBE, os.path.join(tmp, "log")], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn("terminal", lines[0])


def main():
    global PROBE, TERM
    PROBE = os.path.abspath(sys.argv[1])
    if sys.argv[2] == "--no-terminal":
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(WithoutATerminal)
    else:
        if not tmux_available():
            print("SKIPPED: tmux is missing, so the real-terminal tests cannot run "
                  "(apt-get install tmux)")
            sys.exit(77)
        TERM = sys.argv[2]
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(TerminalBackendInTmux)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
