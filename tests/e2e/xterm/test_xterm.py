"""The windowed mode in a real xterm at 80 x 25 on a private X server: keys
typed and the mouse clicked, dragged and wheeled through X, so that xterm
itself makes the bytes the program reads. The screen is read back through
xterm's own dump of it, the results from the files on disk.

Environment: VELMORA_BINARY (the built program), VELMORA_SAMPLES (the
shipped collections). Without an X server (or Xvfb, xterm, xdotool) every
test is skipped and the last line of the output says why.
"""

import os
import sys
import unicodedata
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
sys.path.insert(0, os.path.join(HERE, "..", "windows"))
from program_directory import assert_cooked  # noqa: E402
from xterm_session import XtermSession, XUnavailable  # noqa: E402
from test_windows import (  # noqa: E402  the layouts' cells and reading them off the screen
    ABOUT_OK, BUTTON_ROW, CONVERT_BUTTON, CONVERT_LIST_TOP, CONVERT_NAME, DIALOG_TOP, ENOUGH_COL,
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

    def start(self):
        try:
            # Started from another directory: the files are found beside the program.
            self.xterm.start(["sh", "-c", 'cd / && exec "$0"', self.program.file("velmora")])
        except XUnavailable as why:
            _unavailable.append(str(why))
            self.skipTest(str(why))
        self.wait_for_main_window()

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

    def test_scripts_are_shown_and_the_frame_never_moves(self):
        self.start_with_scripts_and_check_them()
        self.end_with_thats_enough()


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
