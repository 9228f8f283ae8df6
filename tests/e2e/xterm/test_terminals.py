"""The windows in the X terminals people use, each with its own settings and
TERM, on a private X server: keys, clicks, drags, the wheel and resizes
through X (xdotool), so that the terminal itself makes the bytes the
program reads.

Each check reads two things back: what the program drew (its output,
recorded on the way to the terminal and played into a screen model), to
find where things are; and the terminal window's picture, which must show
that, cell by cell: every drawn cell drawn, every blank cell blank, the
frames' lines unbroken, one colour for each colour the program used and
different colours where it used different ones.

    test_terminals.py TERMINAL [unittest arguments]

TERMINAL is a name from terminals.TERMINALS. Environment: VELMORA_BINARY,
VELMORA_SAMPLES. Where the terminal (or the X server) cannot start, every
check is skipped and the last line says why, with exit code 77.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
from program_directory import assert_cooked  # noqa: E402
from terminals import TERMINALS  # noqa: E402
from x_terminal_session import XTerminalSession, XUnavailable  # noqa: E402
from test_windows import (  # noqa: E402  the layouts' cells and reading them off the screen
    ANOTHER_COL, BUTTON_ROW, ENOUGH_COL, NEWFILE_LIST_TOP, NEWFILE_NAME, NEWFILE_OK, QUOTE_LEFT,
    QUOTE_TOP, STATUS_ROW, TEXT_COLS, TEXT_ROWS, WindowsOnScreen)

# Faults known today, each tied to the checks it fails in the terminals it
# fails in. A check listed here is run as an expected failure: when the
# fault is mended it passes, unittest says so ("unexpected success"), and
# its line is taken out.
VTE_MENU_KEYS = "Alt+F opens the terminal's own File menu (F9 is the key there)"
EXPECTED_FAILURES = {
    ("xfce4-terminal", "test_alt_f_opens_file_and_esc_closes_it"): VTE_MENU_KEYS,
}

TERMINAL = TERMINALS.get(sys.argv[1] if len(sys.argv) > 1 else "")
MOUSE_MODES = {9, 1000, 1001, 1002, 1003, 1005, 1006, 1015}

# Why the terminal could not be had, once known: every later check skips.
_unavailable = []


class TerminalChecks(WindowsOnScreen, unittest.TestCase):
    def setUp(self):
        if _unavailable:
            self.skipTest(_unavailable[0])
        self.set_up_program()
        self.session = self.terminal = XTerminalSession(TERMINAL, rows=25, cols=80)
        self.addCleanup(self.session.close)

    def start(self):
        try:
            self.session.start(["sh", "-c", 'cd / && exec "$0"', self.program.file("velmora")])
        except XUnavailable as why:
            _unavailable.append(str(why))
            self.skipTest(str(why))
        self.wait_for_main_window()

    # ---- pointing, reading, ending ----
    def click(self, row, col):
        self.session.click(row, col)

    def assert_shows(self, what):
        """The terminal's picture shows what the program drew."""
        keep = os.environ.get("VELMORA_KEEP_PICTURES")
        if keep:
            keep = os.path.join(keep, "%s-%s-%s.png" % (TERMINAL.name, self._testMethodName, what))
        self.session.assert_picture_agrees(keep=keep)

    def assert_ended_sanely(self):
        self.assertEqual(self.session.wait_for_exit(), 0)
        assert_cooked(self, self.session.stty_after())
        self.session.model.update()
        # The windows are gone from the screen, the mouse reports off.
        self.assertNotIn("Another One...", self.session.screen_text())
        self.assertEqual(self.session.model.modes_set & MOUSE_MODES, set())
        self.assert_shows("after")
        # A click now sends nothing; a typed line arrives as typed.
        self.session.click(10, 10)
        self.session.type("done\n")
        self.assertEqual(self.session.input_after(), b"done\n")

    def end_with_thats_enough(self, row=BUTTON_ROW, col=ENOUGH_COL):
        self.session.click(row, col)
        self.assert_ended_sanely()

    def assert_main_window(self, top=QUOTE_TOP, left=QUOTE_LEFT, status_row=STATUS_ROW):
        """The main window whole, in the model and in the picture: its frame,
        control box and title, the menu bar, the text box, both buttons and
        the status line."""
        rows = self.rows()
        self.assertEqual(rows[top][left:left + 4], "┌[■]")
        self.assertEqual(rows[top][left + 73], "┐")
        self.assertEqual(rows[top + 16][left] + rows[top + 16][left + 73], "└┘")
        self.assertEqual(rows[top + 1][left:left + 12], "│ File  Help")
        self.assertIn("Another One...", rows[top + 14])
        self.assertIn("That's Enough", rows[top + 14])
        self.assertIn("Alt+F File", rows[status_row])
        self.assert_shows("main")

    # ---- the checks ----
    def test_main_window_whole(self):
        self.start()
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        self.assert_main_window()
        self.end_with_thats_enough()

    def menu_opens_and_esc_closes_it(self, key):
        self.start()
        self.session.key(key)
        # A key is answered at once; ten seconds is plenty, and keeps the
        # checks of keys not mended yet short.
        self.session.wait_for(lambda: "New Quote File" in self.session.screen_text(), 10.0,
                              what="the File menu")
        self.assert_shows("menu")
        self.session.key("Escape")
        self.wait_for(lambda: "New Quote File" not in self.session.screen_text(),
                      "the menu to close")
        self.assert_main_window()
        self.end_with_thats_enough()

    def test_alt_f_opens_file_and_esc_closes_it(self):
        self.menu_opens_and_esc_closes_it("alt+f")

    def test_f9_opens_file_and_esc_closes_it(self):
        self.menu_opens_and_esc_closes_it("F9")

    def test_tab_and_enter(self):
        self.program.write("ONE.DAT", b"Just One\r\nThe first of them.\r\n")
        self.program.write("QUOTE.FIL", b"ONE.DAT\r\n")
        self.start()
        # Enter on the first focus, Another One..., draws the file again.
        self.program.write("ONE.DAT", b"Just One\r\nThe second of them.\r\n")
        self.session.key("Return")
        self.wait_for_text("The second of them.", TEXT_ROWS[0])
        # Tab moves the focus, shown in the picture too, to That's Enough.
        focused = self.session.model.cell(BUTTON_ROW, ANOTHER_COL)
        self.session.key("Tab")
        self.wait_for(lambda: self.session.screen() and
                      self.session.model.cell(BUTTON_ROW, ENOUGH_COL)[1:3] == focused[1:3],
                      "the focus on That's Enough")
        self.assert_shows("tab")
        self.session.key("Return")
        self.assert_ended_sanely()

    def test_page_down_scrolls(self):
        self.use_long_collection(30)
        self.start()
        self.wait_for_text("Line 01", TEXT_ROWS[0])
        self.session.key("Next")
        self.wait_for_text("Line 09", TEXT_ROWS[0])
        self.assert_shows("pgdn")
        self.end_with_thats_enough()

    def test_click_on_another_one(self):
        self.program.write("ONE.DAT", b"Just One\r\nThe first of them.\r\n")
        self.program.write("QUOTE.FIL", b"ONE.DAT\r\n")
        self.start()
        self.program.write("ONE.DAT", b"Just Two\r\nThe second of them.\r\n")
        self.session.click(BUTTON_ROW, ANOTHER_COL)
        self.wait_for_text("The second of them.", TEXT_ROWS[0])
        self.wait_for_text("Just Two", QUOTE_TOP)
        self.assert_shows("another")
        self.end_with_thats_enough()

    def test_title_bar_drag_moves_the_window(self):
        self.start()
        self.session.drag((QUOTE_TOP, QUOTE_LEFT + 10), (QUOTE_TOP + 2, QUOTE_LEFT + 7))
        self.wait_for_main_window(QUOTE_TOP + 2, QUOTE_LEFT - 3)
        self.wait_for_text("Alt+F File", STATUS_ROW)  # the drag has ended
        self.assertEqual(self.rows()[QUOTE_TOP].strip(), "")  # nothing left where it was
        self.assert_main_window(QUOTE_TOP + 2, QUOTE_LEFT - 3)
        self.end_with_thats_enough(BUTTON_ROW + 2, ENOUGH_COL - 3)

    def test_wheel_scrolls(self):
        lines = self.use_long_collection(20)
        self.start()
        first = TEXT_ROWS[0]
        self.wait_for_text("Line 01", first)
        self.session.wheel(first + 3, 30, "down", notches=2)
        self.wait_for(lambda: "Line 01" not in self.rows()[first], "Text1 to scroll down")
        self.assertIn(self.rows()[first][TEXT_COLS].strip(), lines[1:])
        self.assert_shows("wheel-down")
        self.session.wheel(first + 3, 30, "up", notches=5)
        self.wait_for_text("Line 01", first)
        self.assert_shows("wheel-up")
        self.end_with_thats_enough()

    def assert_blank_besides_the_window(self, rows, cols):
        """Nothing on the screen but the main window at its place and the
        status line: no cell left over from the screen before."""
        screen = self.rows()
        for row in range(rows):
            if row == rows - 1:
                continue  # the status line
            line = screen[row][:cols].ljust(cols)
            inside = QUOTE_TOP <= row <= QUOTE_TOP + 16
            outside = line[:QUOTE_LEFT] + (line[QUOTE_LEFT + 74:] if inside else line[QUOTE_LEFT:])
            self.assertEqual(outside.strip(), "", "row %d: %r" % (row, line))

    def test_resize_larger_and_smaller(self):
        self.start()
        for rows, cols in ((30, 92), (21, 70), (25, 80)):
            self.session.resize(rows, cols)
            self.wait_for_text("Alt+F File", rows - 1)
            self.wait_for(lambda: self.rows()[QUOTE_TOP][QUOTE_LEFT] == "┌", "the main window")
            self.assert_blank_besides_the_window(rows, cols)
            self.assert_shows("%dx%d" % (cols, rows))
        self.assert_main_window()
        self.end_with_thats_enough()

    def test_choose_quote_file_by_mouse(self):
        self.start()
        self.click_menu("File", "New Quote File")
        self.wait_for_text("Choose Quote File")
        self.assert_shows("choose")
        self.pick_by_mouse("POETS.DAT", NEWFILE_LIST_TOP, 8, NEWFILE_NAME)
        self.session.click(*NEWFILE_OK)
        self.wait_for_main_window()
        self.assert_shows_a_quotation_of("POETS.DAT")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"POETS.DAT\r\n")
        self.assert_main_window()
        self.end_with_thats_enough()

    def test_ctrl_c_leaves_a_sane_terminal(self):
        self.start()
        self.session.key("ctrl+c")
        self.assert_ended_sanely()

    def test_file_exit_leaves_a_sane_terminal(self):
        self.start()
        self.click_menu("File", "Exit")
        self.assert_ended_sanely()


for (_name, _check), _fault in EXPECTED_FAILURES.items():
    if TERMINAL is not None and _name == TERMINAL.name:
        setattr(TerminalChecks, _check, unittest.expectedFailure(getattr(TerminalChecks, _check)))


def main():
    if TERMINAL is None:
        print("usage: test_terminals.py TERMINAL [unittest arguments]; TERMINAL is one of: "
              + ", ".join(TERMINALS))
        sys.exit(2)
    result = unittest.main(argv=[sys.argv[0]] + sys.argv[2:], exit=False, verbosity=2).result
    if _unavailable:
        missing = "not installed" in _unavailable[0] or _unavailable[0].startswith("missing")
        if missing and os.environ.get("CI"):
            print("FAILED: %s could not run under CI: %s" % (TERMINAL.name, _unavailable[0]))
            sys.exit(1)
        print("SKIPPED: %s could not run: %s" % (TERMINAL.name, _unavailable[0]))
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
