"""The windowed mode in a real xterm at 80 x 25 on a private X server: keys
typed and the mouse clicked, dragged and wheeled through X, so that xterm
itself makes the bytes the program reads. The screen is read back through
xterm's own dump of it, the results from the files on disk.

Environment: VELMORA_BINARY (the built program), VELMORA_SAMPLES (the
shipped collections). Without an X server (or Xvfb, xterm, xdotool) every
test is skipped and the last line of the output says why.
"""

import os
import shutil
import signal
import subprocess
import sys
import unicodedata
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
from program_directory import assert_cooked  # noqa: E402
from xterm_session import STOCK_ALT, RxvtSession, XtermSession, XUnavailable  # noqa: E402
from test_windows import (  # noqa: E402  the layouts' cells and reading them off the screen
    program_directory, ABOUT_OK, BUTTON_ROW, CONVERT_BUTTON, CONVERT_LIST_TOP, CONVERT_NAME, DIALOG_TOP, ENOUGH_COL,
    MAIN_STATUS, NEWFILE_LIST_TOP, NEWFILE_NAME, NEWFILE_OK, QUOTE_LEFT, QUOTE_TOP, STATUS_ROW,
    TEXT_COLS, TEXT_ROWS, WindowsOnScreen)

# Why the X server could not be had, once known: every later test skips.
_unavailable = []


class XtermEndToEnd(WindowsOnScreen, unittest.TestCase):
    def setUp(self):
        if _unavailable:
            self.skipTest(_unavailable[0])
        self.set_up_program()
        self.xterm = self.terminal = XtermSession(rows=25, cols=80)
        self.addCleanup(self.xterm.close)

    def start(self, wrapper=()):
        """Starts the program in the xterm, in `wrapper` (a command line that
        runs the rest of it) when given."""
        try:
            # Started from another directory: the files are found beside the program.
            self.xterm.start([*wrapper, "sh", "-c", 'cd / && exec "$0"',
                              self.program.file("velmora")])
        except XUnavailable as why:
            _unavailable.append(str(why))
            self.skipTest(str(why))
        self.wait_for_main_window()

    def use_xterm_with(self, alt_resources):
        """An xterm with these resources for Alt, in place of the usual one."""
        self.xterm = self.terminal = XtermSession(rows=25, cols=80, alt_resources=alt_resources)
        self.addCleanup(self.xterm.close)

    def use_stock_xterm(self):
        """Debian's xterm as it comes: Alt+f is sent as f with the eighth bit
        set, the character U+00E6."""
        self.use_xterm_with(STOCK_ALT)

    def assert_alt_sends_afterwards(self, expected):
        """What Alt+f sends once the program has ended, after the line that
        assert_terminal_sane typed: the terminal's own setting is back."""
        self.xterm.key("alt+f")
        self.xterm.key("Return")
        self.assertEqual(self.xterm.input_after(lines=2), b"done\n" + expected + b"\n")

    # ---- pointing and ending ----
    def as_shown(self, text):
        return unicodedata.normalize("NFC", text)  # xterm composes marks with their letters

    def click(self, row, col):
        self.xterm.click(row, col)

    def end_with_thats_enough(self):
        self.xterm.click(BUTTON_ROW, ENOUGH_COL)
        self.assertEqual(self.xterm.wait_for_exit(), 0)
        self.assert_terminal_sane()

    def assert_terminal_sane(self):
        assert_cooked(self, self.xterm.stty_after())
        # The windows are off the screen: the alternate screen has been left.
        self.assertNotIn("Another One...", self.xterm.screen_text())
        # Mouse reporting is off: a click sends nothing, a typed line arrives.
        self.xterm.click(10, 10)
        self.xterm.type("done\n")
        self.assertEqual(self.xterm.input_after(), b"done\n")

    # ---- the tests ----
    def test_new_quote_file_round_trip_by_mouse(self):
        self.start()
        self.click_menu("File", "New Quote File")
        self.wait_for_text("Choose Quote File", DIALOG_TOP)
        self.pick_by_mouse("POETS.DAT", NEWFILE_LIST_TOP, 8, NEWFILE_NAME)
        self.xterm.click(*NEWFILE_OK)
        self.wait_for_main_window()
        self.assert_shows_a_quotation_of("POETS.DAT")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"POETS.DAT\r\n")
        self.end_with_thats_enough()

    def test_a_title_bar_drag_moves_the_window(self):
        self.start()
        # From a blank of the title bar, two rows down and three columns left.
        self.xterm.drag((QUOTE_TOP, QUOTE_LEFT + 10), (QUOTE_TOP + 2, QUOTE_LEFT + 7))
        self.wait_for_main_window(QUOTE_TOP + 2, QUOTE_LEFT - 3)
        rows = self.rows()
        self.assertEqual(rows[QUOTE_TOP + 2][QUOTE_LEFT - 3 + 73], "┐")
        self.assertEqual(rows[QUOTE_TOP + 18][QUOTE_LEFT - 3], "└")
        self.assertEqual(rows[QUOTE_TOP].strip(), "")  # nothing left where it was
        # The buttons moved with it: That's Enough is pressed at its new place.
        self.xterm.click(BUTTON_ROW + 2, ENOUGH_COL - 3)
        self.assertEqual(self.xterm.wait_for_exit(), 0)
        self.assert_terminal_sane()

    def test_the_wheel_over_text1_scrolls_it(self):
        lines = self.use_long_collection(20)
        self.start()
        first = TEXT_ROWS[0]
        self.wait_for_text("Line 01", first)
        self.xterm.wheel(first + 3, 30, "down", notches=2)
        self.wait_for(lambda: "Line 01" not in self.rows()[first], "Text1 to scroll down")
        shown = self.rows()[first][TEXT_COLS].strip()
        self.assertIn(shown, lines[1:])
        # Every row still shows consecutive lines: the box scrolled as a whole.
        top = lines.index(shown)
        for offset, row in enumerate(TEXT_ROWS):
            self.assertEqual(self.rows()[row][TEXT_COLS].strip(), lines[top + offset])
        self.xterm.wheel(first + 3, 30, "up", notches=5)
        self.wait_for_text("Line 01", first)
        self.end_with_thats_enough()

    def test_the_scroll_bar_thumb_is_dragged(self):
        lines = self.use_long_collection(30)
        self.start()
        first, bar = TEXT_ROWS[0], TEXT_COLS.stop
        self.wait_for_text("Line 01", first)
        thumb = first + 1  # below the up arrow
        self.assertEqual(self.rows()[thumb][bar], "█")
        # Pressed and let go, the thumb turns no page: one line on from
        # there, with Ctrl+Down, is the second line.
        self.xterm.click(thumb, bar)
        self.xterm.key("ctrl+Down")
        self.wait_for_text("Line 02", first)
        # Dragged to the foot of the track: the last page; half-way back:
        # the middle of the text. The track is six rows, the top 0 to 22.
        self.xterm.drag((thumb, bar), (TEXT_ROWS[-1] - 1, bar))
        self.wait_for_text("Line 23", first)
        self.assertEqual(self.rows()[TEXT_ROWS[-1] - 1][bar], "█")
        self.xterm.drag((TEXT_ROWS[-1] - 1, bar), (thumb + 2, bar))
        self.wait_for_text("Line 10", first)
        for offset, row in enumerate(TEXT_ROWS):
            self.assertEqual(self.rows()[row][TEXT_COLS].strip(), lines[9 + offset])
        self.end_with_thats_enough()

    def test_the_status_line_and_ctrl_c_in_a_real_terminal(self):
        self.start()
        self.wait_for_text(MAIN_STATUS, STATUS_ROW)
        self.xterm.key("alt+h", "a")
        self.wait_for_text("Version 1.20")
        self.wait_for_text("Esc Close  Enter OK  Ctrl+C Exit", STATUS_ROW)
        self.xterm.key("ctrl+c")
        self.assertEqual(self.xterm.wait_for_exit(), 0)
        self.assert_terminal_sane()

    def test_a_conversion_by_mouse(self):
        self.start()
        self.click_menu("File", "Convert")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        self.pick_by_mouse("PROVERBS.DAT", CONVERT_LIST_TOP, 6, CONVERT_NAME)
        self.xterm.click(*CONVERT_BUTTON)
        self.wait_for(lambda: "Convert to Binary" not in self.xterm.screen_text(),
                      "the Convert window to close")
        with open(self.program.file("PROVERBS.BIN"), "rb") as f:
            self.assertEqual(f.read(22), b"Quote Binary File 1.20")
        self.assert_shows_a_quotation_of("DEFAULT.DAT")  # the active collection is unchanged
        self.end_with_thats_enough()

    def test_keys_through_x_open_about_and_ok_closes_it(self):
        self.start()
        self.xterm.key("alt+h", "a")
        self.wait_for_text("Version 1.20")
        self.xterm.click(*ABOUT_OK)
        self.wait_for(lambda: "Version 1.20" not in self.xterm.screen_text(), "About to close")
        self.xterm.key("alt+f", "x")
        self.assertEqual(self.xterm.wait_for_exit(), 0)
        self.assert_terminal_sane()

    def test_alt_keys_work_in_a_stock_xterm(self):
        self.use_stock_xterm()
        self.start()
        self.xterm.key("alt+h", "a")
        self.wait_for_text("Version 1.20")
        self.xterm.key("Return")
        self.wait_for(lambda: "Version 1.20" not in self.xterm.screen_text(), "About to close")
        self.xterm.key("alt+space")
        self.wait_for_text("Next Window")
        self.xterm.key("Escape")
        self.wait_for(lambda: "Next Window" not in self.xterm.screen_text(),
                      "the window menu to close")
        self.xterm.key("alt+f", "x")
        self.assertEqual(self.xterm.wait_for_exit(), 0)
        self.assert_terminal_sane()
        self.assert_alt_sends_afterwards(b"\xc3\xa6")  # the eighth bit again, as before

    def test_alt_as_escape_set_by_the_user_stays_so_afterwards(self):
        # Only metaSendsEscape, which the program's own switch also sets.
        self.use_xterm_with(["XTerm*metaSendsEscape: true", "XTerm*eightBitInput: true"])
        self.start()
        self.xterm.key("alt+f", "x")
        self.assertEqual(self.xterm.wait_for_exit(), 0)
        self.assert_terminal_sane()
        self.assert_alt_sends_afterwards(b"\x1bf")

    def test_a_signal_gives_the_stock_alt_back(self):
        self.use_stock_xterm()
        self.start()
        pid = self.xterm.pid_of(self.program.file("velmora"))
        self.assertIsNotNone(pid)
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(self.xterm.wait_for_exit(), 128 + signal.SIGTERM)
        self.assert_terminal_sane()
        self.assert_alt_sends_afterwards(b"\xc3\xa6")

    def test_a_fatal_failure_gives_the_stock_alt_back(self):
        self.use_stock_xterm()
        errors = self.program.file("errors.txt")
        self.xterm.start(["sh", "-c", 'cd / && exec "$0" 2>"$1"', self.program.file("velmora"),
                          errors])
        self.wait_for_main_window()
        self.click_menu("File", "Convert")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        self.xterm.key("Tab")
        self.xterm.type("MISSING.DAT")
        self.xterm.key("Tab", "Tab", "Return")
        self.assertEqual(self.xterm.wait_for_exit(), 255)
        with open(errors, "rb") as f:
            self.assertIn(b"File not found", f.read())
        self.assert_terminal_sane()
        self.assert_alt_sends_afterwards(b"\xc3\xa6")

    def test_alt_keys_and_esc_work_in_gnu_screen_in_a_stock_xterm(self):
        # GNU screen keeps the request for an ESC prefix to itself, and passes
        # Alt+h on as the stock xterm sends it: U+00E8, which is Alt+h where
        # no text box has the focus.
        screen = shutil.which("screen")
        self.assertIsNotNone(screen, "GNU screen is missing (apt-get install screen)")
        self.use_stock_xterm()
        # A screen whose terminal closes lives on, detached: its session, by
        # a name of its own, goes too.
        session = os.path.basename(self.xterm.workdir)
        self.addCleanup(subprocess.run, [screen, "-S", session, "-X", "quit"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.start([screen, "-S", session, "-U", "-c", "/dev/null", "-q"])
        self.xterm.key("alt+h", "a")
        self.wait_for_text("Version 1.20")
        self.xterm.key("Return")
        self.wait_for(lambda: "Version 1.20" not in self.xterm.screen_text(), "About to close")
        # One Esc, with no key after it, closes a menu there too.
        self.xterm.key("F10")
        self.wait_for_text("New Quote File")
        self.xterm.key("Escape")
        self.wait_for(lambda: "New Quote File" not in self.xterm.screen_text(),
                      "one Esc to close the menu")
        self.xterm.key("alt+f", "x")
        self.assertEqual(self.xterm.wait_for_exit(), 0)

    def test_scripts_are_shown_and_the_frame_never_moves(self):
        self.start_with_scripts_and_check_them()
        self.end_with_thats_enough()


class RxvtEndToEnd(unittest.TestCase):
    """The window keys in rxvt-unicode, whose forms of them differ from
    xterm's (Ctrl+F4 is ESC [ 14 ^). It shows no dump of its screen, so
    what the keys did is read from the files and the way the program ends."""

    def setUp(self):
        if _unavailable:
            self.skipTest(_unavailable[0])
        self.program = program_directory()
        self.addCleanup(self.program.remove)
        self.program.write("QUOTE.FIL", b"DEFAULT.DAT\r\n")
        self.rxvt = RxvtSession(rows=25, cols=80)
        self.addCleanup(self.rxvt.close)

    def start(self):
        velmora = self.program.file("velmora")
        try:
            self.rxvt.start(["sh", "-c", 'cd / && exec "$0"', velmora])
        except XUnavailable as why:
            _unavailable.append(str(why))
            self.skipTest(str(why))
        # Keys typed once the terminal is raw wait for the program in order.
        def raw():
            pid = self.rxvt.pid_of(velmora)
            if pid is None:
                return False
            with open("/proc/%d/fd/0" % pid) as tty:
                shown = subprocess.run(["stty", "-a"], stdin=tty, stdout=subprocess.PIPE,
                                       text=True).stdout.split()
            return "-icanon" in shown
        self.rxvt.wait_for(raw, what="the program to take the terminal")

    def test_ctrl_f4_closes_choose_quote_file(self):
        self.start()
        # Ctrl+F4 closes the window as its Cancel does; File, New Quote File
        # then works from the main window, and Ctrl+F4 there ends the program.
        # Were Ctrl+F4 lost, the program would never end; were the dialog
        # not open, the first Ctrl+F4 would end it with QUOTE.FIL unchanged.
        self.rxvt.key("alt+f", "n", "ctrl+F4")
        self.rxvt.key("alt+f", "n", "End", "Return")
        self.rxvt.key("ctrl+F4")
        self.assertEqual(self.rxvt.wait_for_exit(), 0)
        self.assertEqual(self.program.read("QUOTE.FIL"), b"PROVERBS.DAT\r\n")
        assert_cooked(self, self.rxvt.stty_after())


def main():
    result = unittest.main(exit=False, verbosity=2).result
    if _unavailable:
        # The last line says plainly that these tests did not run. Under CI,
        # which installs the tools, a missing one is a fault, not a skip.
        missing = _unavailable[0].startswith("missing")
        if missing and os.environ.get("CI"):
            print("FAILED: the xterm tests could not run under CI: %s" % _unavailable[0])
            sys.exit(1)
        print("SKIPPED: the xterm tests could not run: %s" % _unavailable[0])
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
