"""The toolkit in a real terminal (tmux), through toolkit_demo: keys (Tab,
Alt+letter, F10, Ctrl+F4) and raw SGR mouse reports (click, double click,
drag) act on the window, a repaint after one key sends only what changed,
and every way out (the menu, Ctrl+F4, SIGTERM, a crash) gives the terminal
back in cooked mode with the cursor shown and the mouse off.

    test_toolkit_demo.py DEMO TERM      (exit 77 when tmux is missing)
"""

import os
import re
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmux_session import TmuxSession, tmux_available, wait_for_line  # noqa: E402

DEMO = None
TERM = None

FILES = ["gamma.txt", "alpha.txt", "Beta.dat"]  # listed as alpha, Beta, gamma


def sgr(code, row, col, release=False):
    """An SGR mouse report for a 0-based screen cell."""
    return "\x1b[<%d;%d;%d%s" % (code, col + 1, row + 1, "m" if release else "M")


def click(row, col):
    return sgr(0, row, col) + sgr(0, row, col, release=True)


class DemoRun:
    def __init__(self, tmux, env=None):
        self.tmux = tmux
        self.directory = tempfile.mkdtemp(dir=tmux.workdir)
        for name in FILES + [".hidden"]:
            open(os.path.join(self.directory, name), "w").close()
        os.mkdir(os.path.join(self.directory, "subdir"))
        self.log = os.path.join(tmux.workdir, "demo.log")
        tmux.run_in_shell([DEMO, self.directory, self.log], env=env)
        ready = wait_for_line(self.log, lambda line: line.startswith("ready"), tmux=tmux)
        self.pid = int(re.search(r"pid=(\d+)", ready).group(1))
        tmux.wait_for(lambda: "Toolkit Demo" in tmux.screen_text() and
                      "alpha.txt" in tmux.screen_text(), what="the demo window")

    def lines(self):
        with open(self.log, encoding="utf-8") as f:
            return [line.rstrip("\n") for line in f]

    def presented_after(self, line):
        """True once a repaint is logged after the given log line."""
        return self.bytes_presented_after(line) is not None

    def bytes_presented_after(self, line):
        """The bytes the repaints logged after the given log line wrote, or
        None before the first of them."""
        lines = self.lines()
        if line not in lines:
            return None
        counts = [int(later.split("=")[1]) for later in lines[lines.index(line) + 1:]
                  if later.startswith("present bytes=")]
        return sum(counts) if counts else None

    def wait_line(self, expected):
        return wait_for_line(self.log, lambda line: line == expected, tmux=self.tmux)

    def find(self, text):
        """The screen cell where text starts: (row, col)."""
        for row, line in enumerate(self.tmux.screen()):
            col = line.find(text)
            if col >= 0:
                return row, col
        raise AssertionError("%r is not on the screen:\n%s" % (text, self.tmux.screen_text()))

    def wait_shown(self, text):
        self.tmux.wait_for(lambda: text in self.tmux.screen_text(), what=repr(text))

    def wait_gone(self, text):
        self.tmux.wait_for(lambda: text not in self.tmux.screen_text(),
                           what="%r to go" % text)


class ToolkitDemoInTmux(unittest.TestCase):
    def assert_terminal_sane(self, tmux):
        flags = tmux.pane_flags()
        for flag in ("mouse_any_flag", "mouse_button_flag", "mouse_sgr_flag",
                     "mouse_standard_flag", "alternate_on", "keypad_cursor_flag"):
            self.assertEqual(flags[flag], "0", "%s still on after the end: %s" % (flag, flags))
        self.assertEqual(flags["cursor_flag"], "1", "cursor hidden after the end: %s" % flags)
        words = tmux.stty_after().split()
        for setting in ("icanon", "echo", "icrnl", "isig"):
            self.assertIn(setting, words, "stty -a after the end: %s" % " ".join(words))

    def test_file_list_shows_only_the_plain_files_sorted(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            rows = [demo.find(name)[0] for name in ("alpha.txt", "Beta.dat", "gamma.txt")]
            self.assertEqual(rows, sorted(rows))
            self.assertEqual(len(set(rows)), 3)
            screen = tmux.screen_text()
            self.assertNotIn(".hidden", screen)
            self.assertNotIn("subdir", screen)
            tmux.send_keys("C-F4")
            tmux.wait_for_exit()

    def test_keyboard_tab_typing_access_key_and_f10_menu(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            tmux.send_keys("Tab")  # from the button to the text box
            tmux.send_text("abc")
            demo.wait_shown("abc")
            tmux.send_keys("M-h")  # the button's access key
            demo.wait_line("click cmdHello text=abc")
            demo.wait_shown("Hello, abc")
            tmux.send_keys("F10")
            wait_for_line(demo.log, lambda line: line == "event key F10", tmux=tmux)
            if "Exit" not in tmux.screen_text():
                tmux.send_keys("Down")  # F10 marks the bar; Down opens the menu
            demo.wait_shown("Exit")
            tmux.send_keys("Enter")
            demo.wait_line("menu mnuExit")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assertEqual(demo.lines()[-1], "end")
            self.assert_terminal_sane(tmux)

    def test_alt_letter_opens_the_menu_and_escape_closes_it(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            self.assertNotIn("Exit", tmux.screen_text())
            tmux.send_keys("M-f")
            demo.wait_shown("Exit")
            tmux.send_keys("Escape")
            demo.wait_gone("Exit")
            tmux.send_keys("M-f")
            demo.wait_shown("Exit")
            tmux.send_keys("x")  # the item's access key
            demo.wait_line("menu mnuExit")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assert_terminal_sane(tmux)

    def test_alt_space_opens_the_window_menu(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            self.assertNotIn("Next Window", tmux.screen_text())
            tmux.send_keys("M-Space")
            demo.wait_shown("Next Window")
            tmux.send_keys("Escape")
            demo.wait_gone("Next Window")
            tmux.send_keys("C-F4")
            self.assertEqual(tmux.wait_for_exit(), 0)

    def test_a_resize_repaints_at_once(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            tmux.tmux("resize-window", "-t", "main", "-x", "100", "-y", "30")
            demo.wait_line("event resize 30x100")
            tmux.wait_for(lambda: len(tmux.screen()) == 30 and
                          demo.find("Toolkit Demo")[0] == 1 and "alpha.txt" in tmux.screen_text(),
                          what="the window repainted on the larger screen")
            tmux.send_keys("C-F4")
            self.assertEqual(tmux.wait_for_exit(), 0)

    def test_ctrl_f4_closes_the_window_and_the_program_ends(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            tmux.send_keys("C-F4")
            demo.wait_line("close frmDemo")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assert_terminal_sane(tmux)

    def test_mouse_click_double_click_drag_and_menu(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            row, col = demo.find("Hello")
            tmux.send_text(click(row, col + 1))
            demo.wait_line("click cmdHello text=")
            demo.wait_shown("Hello, world")

            row, col = demo.find("Beta.dat")
            tmux.send_text(click(row, col + 2))
            demo.wait_line("click filFiles Beta.dat")

            row, col = demo.find("gamma.txt")
            tmux.send_text(click(row, col + 2) + click(row, col + 2))
            demo.wait_line("dblclick filFiles gamma.txt")
            demo.wait_shown("Opened gamma.txt")

            # Drag the title bar two rows down and five columns right.
            title_row, title_col = demo.find("Toolkit Demo")
            tmux.send_text(sgr(0, title_row, title_col + 3) +
                           sgr(32, title_row + 1, title_col + 5) +
                           sgr(32, title_row + 2, title_col + 8) +
                           sgr(0, title_row + 2, title_col + 8, release=True))
            tmux.wait_for(lambda: demo.find("Toolkit Demo") == (title_row + 2, title_col + 5),
                          what="the window to move")

            row, col = demo.find("File")
            tmux.send_text(click(row, col + 1))
            demo.wait_shown("Exit")
            row, col = demo.find("Exit")
            tmux.send_text(click(row, col + 1))
            demo.wait_line("menu mnuExit")
            self.assertEqual(tmux.wait_for_exit(), 0)
            self.assert_terminal_sane(tmux)

    def test_repaint_after_one_key_sends_only_the_change(self):
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            tmux.start_output_capture()
            tmux.send_keys("Tab")  # the focus moves from the button to the text box
            tmux.wait_for(lambda: demo.presented_after("event key Tab"),
                          what="the repaint after Tab")
            # tmux passes the bytes on in its own time; wait for them all.
            logged = demo.bytes_presented_after("event key Tab")
            tmux.wait_for(lambda: tmux.output_bytes() >= logged, what="the repaint's bytes")
            captured = tmux.wait_output_settled()
            self.assertGreater(captured, 0)
            self.assertLess(captured, 400)  # a full 25 x 80 repaint is over 2000
            tmux.send_text("x")  # one character typed into the text box
            demo.wait_shown("\u2502x ")
            tmux.wait_for(lambda: demo.presented_after("event key x"),
                          what="the repaint after x")
            logged = demo.bytes_presented_after("event key x")
            tmux.wait_for(lambda: tmux.output_bytes() >= captured + logged,
                          what="the repaint's bytes")
            typed = tmux.wait_output_settled() - captured
            print("\n[%s] Tab repainted with %d bytes on the pty, a typed x with %d"
                  % (TERM, captured, typed), file=sys.stderr)
            self.assertGreater(typed, 0)
            self.assertLess(typed, 100)
            tmux.send_keys("C-F4")
            tmux.wait_for_exit()

    def test_wide_glyphs_shifted_by_typing_come_out_whole(self):
        # Only the changed cells of a row are drawn; a wide glyph that moves
        # by one cell must not leave a half behind or lose one.
        with TmuxSession(term=TERM) as tmux:
            demo = DemoRun(tmux)
            tmux.send_keys("Tab")  # to the text box
            tmux.send_text("\u8a9e\u8a9ex")
            demo.wait_shown("\u2502\u8a9e\u8a9ex ")
            steps = (
                (("Home",), "a", "\u2502a\u8a9e\u8a9ex "),
                (("Home",), "b", "\u2502ba\u8a9e\u8a9ex "),
                (("Home", "Delete"), "", "\u2502a\u8a9e\u8a9ex "),
                (("Home", "Delete"), "", "\u2502\u8a9e\u8a9ex "),
                (("End", "BSpace", "BSpace"), "", "\u2502\u8a9e "),
            )
            for keys, text, shown in steps:
                with self.subTest(keys=keys, text=text):
                    tmux.send_keys(*keys)
                    if text:
                        tmux.send_text(text)
                    demo.wait_shown(shown)
                    row = demo.find(shown)[0]
                    line = tmux.screen()[row]
                    start = line.index(shown) + len(shown)
                    # The rest of the box is blank up to its frame.
                    self.assertRegex(line[start:], r"^ *\u2502", line)
            tmux.send_keys("C-F4")
            tmux.wait_for_exit()

    def test_sigterm_and_a_crash_give_the_terminal_back(self):
        for how, expected in (("SIGTERM", 128 + signal.SIGTERM),
                              ("crash", 128 + signal.SIGSEGV)):
            with self.subTest(how=how), TmuxSession(term=TERM) as tmux:
                demo = DemoRun(tmux, env={"VELMORA_DEMO_CRASH": "1",
                                          "ASAN_OPTIONS": "detect_leaks=0"})
                if how == "SIGTERM":
                    os.kill(demo.pid, signal.SIGTERM)
                else:
                    tmux.send_keys("M-f")
                    demo.wait_shown("Crash")
                    tmux.send_keys("c")
                    demo.wait_line("menu mnuCrash")
                code = tmux.wait_for_exit()
                if how == "crash" and code != expected:
                    # Under AddressSanitizer the crash ends through its own report.
                    self.assertIn(code, (1, 128 + signal.SIGABRT), how)
                else:
                    self.assertEqual(code, expected, how)
                self.assert_terminal_sane(tmux)


def main():
    global DEMO, TERM
    DEMO = os.path.abspath(sys.argv[1])
    if not tmux_available():
        print("SKIPPED: tmux is missing, so the real-terminal tests cannot run "
              "(apt-get install tmux)")
        sys.exit(77)
    TERM = sys.argv[2]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(ToolkitDemoInTmux)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
