"""The windowed mode end to end: the real velmora in a temporary program
directory, in tmux at 80 x 25, driven by keys and raw SGR mouse reports,
read back with capture-pane.

Environment: VELMORA_BINARY (the built program), VELMORA_SAMPLES (the
shipped collections), VELMORA_TEST_TERM (the terminal type inside tmux).
"""

import os
import re
import subprocess
import sys
import shutil
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from program_directory import NO_QUOTE_FILE, ProgramDirectory, assert_cooked  # noqa: E402
from tmux_session import TmuxSession, tmux_available  # noqa: E402

BINARY = os.environ.get("VELMORA_BINARY", "")
SAMPLES = os.environ.get("VELMORA_SAMPLES", "")


def program_directory():
    """A fresh program directory holding the program and the shipped collections."""
    return ProgramDirectory(BINARY, prefix="velmora-windows-", samples=SAMPLES)
TERM = os.environ.get("VELMORA_TEST_TERM", "tmux-256color")

# Where the layouts put things (screen rows and columns from 0).
QUOTE_TOP, QUOTE_LEFT = 3, 4            # frmQuote, 17 x 74
TEXT_ROWS = range(7, 15)                # inside Text1's border
TEXT_COLS = slice(7, 73)
BUTTON_ROW = 17                         # middle row of both buttons
ANOTHER_COL, ENOUGH_COL = 24, 53
DIALOG_TOP, DIALOG_LEFT = 3, 15         # frmNewFile, frmConvert, frmAbout
NEWFILE_NAME = (6, 36)                  # txtNewFileName's text
NEWFILE_OK = (11, 26)
NEWFILE_LIST_TOP = 8                    # FileList's top border row
CONVERT_NAME = (6, 19)                  # txtFileName's text
CONVERT_BUTTON = (7, 42)
CONVERT_LIST_TOP = 8                    # filConvert's top border row
ABOUT_OK = (15, 34)
STATUS_ROW = 24                         # the status line, outside every window
MAIN_STATUS = "F9 Menu  Alt+F File  Alt+H Help  Tab Next  PgUp PgDn Scroll  Ctrl+C Exit"

# Lines of a quotation in many scripts: (text, as the terminal shows it,
# cells). Marks share the cell of the glyph before them; the joiner between
# two emoji is not sent, and terminals show the two side by side anyway.
SCRIPTS = [
    ("Cafe\u0301", "Cafe\u0301", 4),
    ("\u65e5\u672c\u8a9e \ud55c\uae00", "\u65e5\u672c\u8a9e \ud55c\uae00", 11),
    ("\u0928\u092e\u0938\u094d\u0924\u0947", "\u0928\u092e\u0938\u094d\u0924\u0947", 4),
    ("\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", "\u0e2a\u0e27\u0e31\u0e2a\u0e14\u0e35", 4),
    ("Rain \u2614X", "Rain \u2614X", 8),
    ("\u2764\ufe0f \u263a\ufe0e", "\u2764\ufe0f \u263a\ufe0e", 3),
    # Joined by a zero-width joiner; a flag of two regional indicators; a
    # thumb with a skin tone modifier: each code point takes its own cells.
    ("\U0001f468\u200d\U0001f469 \U0001f1eb\U0001f1f7 \U0001f44d\U0001f3fb",
     "\U0001f468\U0001f469 \U0001f1eb\U0001f1f7 \U0001f44d\U0001f3fb", 12),
    ("a\u200fb\u200bc", "abc", 3),
]


def sgr_click(row, col):
    """A left click as the terminal reports it in SGR form (1-based)."""
    return "\x1b[<0;%d;%dM\x1b[<0;%d;%dm" % (col + 1, row + 1, col + 1, row + 1)


class WindowsOnScreen:
    """Reading the windows off a terminal's screen and pointing at them, for
    the tests in tmux and those in a real xterm. The test case sets
    `self.terminal` (its TmuxSession or XtermSession) and gives start() and
    click(row, col)."""

    def set_up_program(self):
        self.assertTrue(os.path.exists(BINARY), "VELMORA_BINARY names no program: %r" % BINARY)
        self.program = program_directory()
        self.addCleanup(self.program.remove)
        self.program.write("QUOTE.FIL", b"DEFAULT.DAT\r\n")

    def as_shown(self, text):
        """`text` as the terminal's screen reads back."""
        return text

    def rows(self):
        return [row.ljust(80) for row in self.terminal.screen()]

    def wait_for(self, condition, what):
        self.terminal.wait_for(condition, what=what)

    def wait_for_text(self, text, row=None):
        if row is None:
            self.wait_for(lambda: text in self.terminal.screen_text(), repr(text))
        else:
            self.wait_for(lambda: text in self.rows()[row], "%r on row %d" % (text, row))

    def wait_for_main_window(self, top=QUOTE_TOP, left=QUOTE_LEFT):
        self.wait_for(lambda: self.rows()[top][left] == "┌"
                      and "Another One..." in self.rows()[top + BUTTON_ROW - QUOTE_TOP],
                      "the main window")

    def shown_quotation_words(self):
        rows = self.rows()
        return " ".join(rows[r][TEXT_COLS] for r in TEXT_ROWS).split()

    def assert_shows_a_quotation_of(self, name):
        title, quotations = self.program.collection(name)
        self.wait_for_text(title, QUOTE_TOP)
        words = self.shown_quotation_words()
        self.assertGreaterEqual(len(words), 3, self.terminal.screen_text())
        self.assertTrue(any(q.split()[: len(words)] == words for q in quotations),
                        "no quotation of %s begins with %r" % (name, " ".join(words)))

    def click_text(self, text, rows):
        screen = self.rows()
        for row in rows:
            col = screen[row].find(text)
            if col >= 0:
                self.click(row, col + len(text) // 2)
                return
        self.fail("%r is not on the screen:\n%s" % (text, "\n".join(screen)))

    def click_menu(self, title, item):
        self.click_text(title, [QUOTE_TOP + 1])
        self.wait_for_text(item)
        self.click_text(item, range(QUOTE_TOP + 2, 25))

    def use_long_collection(self, count):
        """Makes the active collection one quotation of `count` lines, more
        than Text1 shows at once; returns them."""
        lines = ["Line %02d of a long saying" % n for n in range(1, count + 1)]
        self.program.write("LONG.DAT", ("Long\r\n" + "\n".join(lines) + "\r\n").encode())
        self.program.write("QUOTE.FIL", b"LONG.DAT\r\n")
        return lines

    def pick_by_mouse(self, name, list_top, list_rows, name_box):
        """Clicks `name` in the file list whose top border is on row list_top
        and waits until the name box, (row, col) of its text, shows it."""
        self.click_text(name, range(list_top + 1, list_top + 1 + list_rows))
        row, col = name_box
        self.wait_for(lambda: self.rows()[row][col:col + 14].strip() == name,
                      "the name in the box")

    def start_with_scripts_and_check_them(self):
        """Starts on a collection of lines in many scripts; each must take the
        cells it should, the frame after it standing in its columns."""
        self.program.write("SCRIPTS.DAT", ("Scripts\r\n" + "\n".join(
            text + "|" for text, _, _ in SCRIPTS) + "\r\n").encode("utf-8"))
        self.program.write("QUOTE.FIL", b"SCRIPTS.DAT\r\n")
        self.start()
        self.wait_for_text("Scripts", QUOTE_TOP)
        self.assertLessEqual(len(SCRIPTS), len(TEXT_ROWS))  # every line in view
        rows = self.terminal.screen()
        for row, (text, shown, cells) in zip(TEXT_ROWS, SCRIPTS):
            line = rows[row]
            start = self.as_shown(
                "    │ │" + shown + "|" + " " * (TEXT_COLS.stop - TEXT_COLS.start - cells - 1))
            self.assertTrue(line.startswith(start), "%r: %r" % (text, line))
            # The scroll bar and both frames after the text, in their columns.
            self.assertRegex(line[len(start):], r"^[▲▼█░]│  │$", text)


@unittest.skipUnless(tmux_available(), "tmux is not installed")
class WindowsEndToEnd(WindowsOnScreen, unittest.TestCase):
    def setUp(self):
        self.set_up_program()
        self.tmux = self.terminal = TmuxSession(term=TERM, rows=25, cols=80)
        self.tmux.start()
        self.addCleanup(self.tmux.close)

    # ---- running and pointing ----
    def start(self, argv=None):
        # Started from another directory: the program finds its files beside
        # itself, not in the current directory.
        command = argv or [self.program.file("velmora")]
        self.tmux.run_in_shell(["sh", "-c", 'cd / && exec "$@"', "sh", *command])
        self.wait_for_main_window()

    def coloured_cells(self):
        """The screen as rows of (glyph, foreground SGR, background SGR)."""
        text = self.tmux.tmux("capture-pane", "-p", "-e", "-t", "main")
        rows = []
        for line in text.split("\n")[: self.tmux.rows]:
            fg, bg, cells = "39", "49", []
            for sgr, glyph in re.findall(r"\x1b\[([0-9;]*)m|(.)", line):
                if glyph:
                    cells.append((glyph, fg, bg))
                    continue
                for part in re.findall(r"38;5;\d+|48;5;\d+|\d+", sgr or "0"):
                    if part == "0":
                        fg, bg = "39", "49"
                    elif part.startswith("38;") or part in ("39",) or 30 <= int(part) <= 37:
                        fg = part
                    elif part.startswith("48;") or part in ("49",) or 40 <= int(part) <= 47:
                        bg = part
            rows.append(cells)
        return rows

    def column_of(self, row, text):
        return self.rows()[row].find(text)

    def click(self, row, col):
        self.tmux.send_text(sgr_click(row, col))

    def assert_ended_sanely(self, expected_code):
        code = self.tmux.wait_for_exit()
        self.assertEqual(code, expected_code)
        assert_cooked(self, self.tmux.stty_after())
        flags = self.tmux.pane_flags()
        self.assertEqual(flags["alternate_on"], "0", flags)
        self.assertEqual(flags["mouse_any_flag"], "0", flags)
        self.assertEqual(flags["mouse_button_flag"], "0", flags)
        self.assertEqual(flags["mouse_sgr_flag"], "0", flags)
        self.assertEqual(flags["cursor_flag"], "1", flags)

    # ---- the tests ----
    def test_main_window_shows_a_quotation_and_its_title(self):
        self.start()
        rows = self.rows()
        self.assertEqual(rows[QUOTE_TOP][QUOTE_LEFT], "┌")
        self.assertEqual(rows[QUOTE_TOP][QUOTE_LEFT + 73], "┐")
        self.assertEqual(rows[QUOTE_TOP + 16][QUOTE_LEFT], "└")
        self.assertEqual(rows[QUOTE_TOP + 16][QUOTE_LEFT + 73], "┘")
        self.assertIn("File", rows[QUOTE_TOP + 1])
        self.assertIn("Help", rows[QUOTE_TOP + 1])
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        # Black on light grey: the frame, the menu bar, the quotation and the
        # button that does not have the focus.
        cells = self.coloured_cells()
        for row, col in [(QUOTE_TOP, QUOTE_LEFT), (QUOTE_TOP + 1, 7), (7, 7), (BUTTON_ROW, 50)]:
            glyph, fg, bg = cells[row][col]
            self.assertIn(bg, ("47", "48;5;7"), "cell %d,%d %r" % (row, col, glyph))
            self.assertIn(fg, ("30", "38;5;0"), "cell %d,%d %r" % (row, col, glyph))
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_another_one_by_keyboard_and_by_mouse(self):
        self.program.write("ONE.DAT", b"Just One\r\nThe first of them.\r\n")
        self.program.write("QUOTE.FIL", b"ONE.DAT\r\n")
        self.start()
        self.wait_for_text("The first of them.", 7)
        self.program.write("ONE.DAT", b"Just One\r\nThe second of them.\r\n")
        self.tmux.send_keys("Enter")  # the focus starts on "Another One..."
        self.wait_for_text("The second of them.", 7)
        self.program.write("ONE.DAT", b"Just Two\r\nThe third of them.\r\n")
        self.click(BUTTON_ROW, ANOTHER_COL)
        self.wait_for_text("The third of them.", 7)
        self.wait_for_text("Just Two", QUOTE_TOP)
        self.click(BUTTON_ROW, ENOUGH_COL)
        self.assert_ended_sanely(0)

    def test_a_pointer_file_naming_a_file_outside_shows_the_default(self):
        elsewhere = tempfile.mkdtemp(prefix="velmora-secret-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        with open(os.path.join(elsewhere, "SECRET.DAT"), "wb") as f:
            f.write(b"Xyzzy Title\r\nthe xyzzy line\r\n")
        self.program.write("QUOTE.FIL", os.path.join(elsewhere, "SECRET.DAT").encode() + b"\r\n")
        self.start()
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        self.assertNotIn("xyzzy", self.terminal.screen_text().lower())
        self.tmux.send_keys("Tab", "Enter")  # That's Enough
        self.assert_ended_sanely(0)

    def test_no_pointer_file_shows_the_message(self):
        os.remove(self.program.file("QUOTE.FIL"))
        self.start()
        self.wait_for_text(NO_QUOTE_FILE, 7)
        # The caption stays empty: the top frame row holds only the control
        # box and the line.
        self.assertEqual(self.rows()[QUOTE_TOP][QUOTE_LEFT + 4:QUOTE_LEFT + 73].strip("─"), "")
        self.tmux.send_keys("Tab", "Enter")  # That's Enough
        self.assert_ended_sanely(0)

    def choose_by_keyboard(self, name):
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("Choose Quote File", DIALOG_TOP)
        row, col = NEWFILE_NAME
        for _ in range(20):  # the focus starts in the list
            self.tmux.send_keys("Down")
            try:
                self.wait_for(lambda: self.rows()[row][col:col + 14].strip() != "", "a selection")
            except AssertionError:
                continue
            if self.rows()[row][col:col + 14].strip() == name:
                break
        self.assertEqual(self.rows()[row][col:col + 14].strip(), name, self.tmux.screen_text())
        self.tmux.send_keys("Tab", "Enter")  # OK

    def test_new_quote_file_round_trip_by_keyboard(self):
        self.start()
        self.choose_by_keyboard("PROVERBS.DAT")
        self.wait_for_main_window()
        self.assert_shows_a_quotation_of("PROVERBS.DAT")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"PROVERBS.DAT\r\n")
        # Cancel changes nothing.
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("Choose Quote File", DIALOG_TOP)
        self.tmux.send_keys("Down", "Tab", "Tab", "Enter")  # Cancel
        self.wait_for_main_window()
        self.assert_shows_a_quotation_of("PROVERBS.DAT")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"PROVERBS.DAT\r\n")
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_new_quote_file_round_trip_by_mouse(self):
        self.start()
        self.click_menu("File", "New Quote File")
        self.wait_for_text("Choose Quote File", DIALOG_TOP)
        self.assertNotIn("Another One...", self.tmux.screen_text())  # the main window is gone
        self.pick_by_mouse("POETS.DAT", NEWFILE_LIST_TOP, 8, NEWFILE_NAME)
        self.click(*NEWFILE_OK)
        self.wait_for_main_window()
        self.assert_shows_a_quotation_of("POETS.DAT")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"POETS.DAT\r\n")
        self.click_menu("File", "Exit")
        self.assert_ended_sanely(0)

    def test_convert_a_shipped_collection_then_read_it_with_f(self):
        self.start()
        self.click_menu("File", "Convert")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        self.pick_by_mouse("PROVERBS.DAT", CONVERT_LIST_TOP, 6, CONVERT_NAME)
        self.tmux.start_output_capture()
        self.click(*CONVERT_BUTTON)
        self.wait_for(lambda: "Convert to Binary" not in self.tmux.screen_text(),
                      "the Convert window to close")
        self.assertTrue(os.path.exists(self.program.file("PROVERBS.BIN")))
        # The progress labels are invisible before and after: they reached the
        # terminal only while the conversion ran. tmux passes the bytes on in
        # its own time; wait for the last label's.
        self.tmux.wait_for(lambda: b"100%" in self.tmux.output(), what="the last progress label")
        painted = self.tmux.output()
        self.assertIn(b"% Complete", painted)
        self.assertIn(b"100%", painted)
        # The main window still shows the default collection; the new file is
        # in the New quote file window's list.
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("PROVERBS.BIN")
        self.tmux.send_keys("C-F4")  # Close acts as Cancel
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

        # The file-output mode reads the binary collection.
        self.program.write("QUOTE.FIL", b"PROVERBS.BIN\r\n")
        result = subprocess.run([self.program.file("velmora"), "/F"], cwd="/",
                                stdin=subprocess.DEVNULL, capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = self.program.read("quote.out")
        self.assertTrue(out.endswith(b"\r\n"))
        _, quotations = self.program.collection("PROVERBS.DAT")
        self.assertIn(out[:-2].decode("utf-8"), quotations)

    def test_convert_by_keyboard_typed_name(self):
        self.start()
        self.tmux.send_keys("M-f", "c")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        self.tmux.send_keys("Tab")  # to the name box
        self.tmux.send_text("poets.dat")
        self.tmux.send_keys("Tab", "Tab", "Enter")  # past Cancel to Convert
        self.wait_for(lambda: "Convert to Binary" not in self.tmux.screen_text(),
                      "the Convert window to close")
        self.assertIn("poets.BIN", os.listdir(self.program.path))
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_alt_sent_as_the_eighth_bit_is_alt_outside_the_text_boxes(self):
        # What a terminal that sends Alt as the eighth bit, and cannot be
        # asked otherwise, gives for Alt+h and Alt+f: U+00E8, U+00E6.
        self.start()
        self.tmux.send_text("\u00e8")
        self.tmux.send_keys("a")
        self.wait_for_text("Version 1.20")
        self.tmux.send_keys("Enter")
        self.wait_for(lambda: "Version 1.20" not in self.tmux.screen_text(), "About to close")
        self.tmux.send_text("\u00e6")
        self.tmux.send_keys("c")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        # In a text box the same character is typed text.
        self.tmux.send_keys("Tab")
        self.tmux.send_text("\u00e6")
        row, col = CONVERT_NAME
        self.wait_for(lambda: self.rows()[row][col:col + 2] == "\u00e6 ", "the name box to show it")
        self.assertNotIn("New Quote File", self.tmux.screen_text())  # no File menu open
        self.tmux.send_keys("C-F4")  # as Cancel
        self.wait_for(lambda: "Convert to Binary" not in self.tmux.screen_text(),
                      "the Convert window to close")
        self.wait_for_main_window()
        self.tmux.send_text("\u00e6")
        self.tmux.send_keys("x")
        self.assert_ended_sanely(0)

    def test_about_by_keyboard_and_by_mouse(self):
        self.program.write("ONE.DAT", b"Just One\r\nThe only one.\r\n")
        self.program.write("QUOTE.FIL", b"ONE.DAT\r\n")
        self.start()
        self.tmux.send_keys("M-h", "a")
        self.wait_for_text("Version 1.20", 7)
        self.assertEqual(self.column_of(7, "Version 1.20"), 27)
        self.assertEqual(self.column_of(5, "Velmora for DOS"), 25)
        self.assertEqual(self.rows()[DIALOG_TOP][DIALOG_LEFT], "╔")
        self.tmux.start_output_capture()
        self.tmux.send_keys("C-F4")  # no window menu: ignored
        self.tmux.wait_output_settled()
        self.assertEqual(self.column_of(7, "Version 1.20"), 27, self.tmux.screen_text())
        self.tmux.send_keys("Enter")  # OK
        self.wait_for(lambda: "Version 1.20" not in self.tmux.screen_text(), "About to close")
        self.wait_for_text("The only one.", 7)
        self.click_menu("Help", "About")
        self.wait_for_text("Version 1.20", 7)
        self.click(*ABOUT_OK)
        self.wait_for(lambda: "Version 1.20" not in self.tmux.screen_text(), "About to close")
        self.wait_for_text("The only one.", 7)
        self.tmux.send_keys("C-F4")  # Close on the main window ends the program
        self.assert_ended_sanely(0)

    def test_the_status_line_follows_the_window_and_the_mode(self):
        self.start()
        self.wait_for_text(MAIN_STATUS, STATUS_ROW)
        self.assertTrue(self.rows()[STATUS_ROW].startswith(" " + MAIN_STATUS), self.rows())
        for keys, status in ((["M-h"], "Up Down Select  Left Right Menus  Enter Choose  Esc Close"),
                             (["Escape", "M-h", "a"], "Esc Close  Enter OK  Ctrl+C Exit"),
                             (["Enter", "C-F7"], "Arrows Move  Enter Keep  Esc Cancel")):
            self.tmux.send_keys(*keys)
            self.wait_for_text(status, STATUS_ROW)
        self.tmux.send_keys("Escape")
        self.wait_for_text(MAIN_STATUS, STATUS_ROW)
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_f9_and_the_status_lines_key_names_open_the_menus(self):
        # F9 is the menu key that VTE's terminals leave to the program; the
        # status line names it, and a click on a menu's key name opens it.
        self.start()
        self.wait_for_text(MAIN_STATUS, STATUS_ROW)
        self.tmux.send_keys("F9")
        self.wait_for_text("New Quote File")
        self.wait_for_text("Up Down Select", STATUS_ROW)
        self.tmux.send_keys("F9")  # closes it again, as F10 does
        self.wait_for(lambda: "New Quote File" not in self.tmux.screen_text(), "File to close")
        for name, item in (("F9 Menu", "New Quote File"), ("Alt+H Help", "About"),
                           ("Alt+F File", "Convert")):
            self.wait_for_text(MAIN_STATUS, STATUS_ROW)
            self.click(STATUS_ROW, self.column_of(STATUS_ROW, name) + 1)
            self.wait_for(lambda: any(item in row for row in self.rows()[QUOTE_TOP + 2:12]),
                          "%s to open %s" % (name, item))
            self.tmux.send_keys("Escape")
        # Tab Next names a key only: a click there opens nothing.
        self.wait_for_text(MAIN_STATUS, STATUS_ROW)
        self.tmux.start_output_capture()
        self.click(STATUS_ROW, self.column_of(STATUS_ROW, "Tab Next") + 1)
        self.tmux.wait_output_settled()
        self.assertNotIn("New Quote File", self.tmux.screen_text())
        # F9 and the item's letter choose, as Alt+F does.
        self.tmux.send_keys("F9", "x")
        self.assert_ended_sanely(0)

    def test_esc_cancels_each_dialog(self):
        self.start()
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        # Choose Quote File: an entry picked, then Esc: nothing recorded.
        self.tmux.send_keys("M-f", "n")
        self.wait_for_text("Choose Quote File", DIALOG_TOP)
        self.wait_for_text("Esc Cancel", STATUS_ROW)
        self.tmux.send_keys("End")
        row, col = NEWFILE_NAME
        self.wait_for(lambda: self.rows()[row][col:col + 14].strip() != "", "a selection")
        self.tmux.send_keys("Escape")
        self.wait_for_main_window()
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        self.assertEqual(self.program.read("QUOTE.FIL"), b"DEFAULT.DAT\r\n")
        # Convert to Binary: a name picked and the focus on Convert, then Esc:
        # nothing written.
        files = sorted(self.program.names())
        self.tmux.send_keys("M-f", "c")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        self.tmux.send_keys("Down", "Tab", "Tab", "Tab")
        self.wait_for_text("Enter Convert", STATUS_ROW)
        self.tmux.send_keys("Escape")
        self.wait_for(lambda: "Convert to Binary" not in self.tmux.screen_text(),
                      "the Convert window to close")
        self.assertEqual(sorted(self.program.names()), files)
        # About: Esc closes it as OK does.
        self.tmux.send_keys("M-h", "a")
        self.wait_for_text("Version 1.20", 7)
        self.wait_for_text("Esc Close  Enter OK", STATUS_ROW)
        self.tmux.send_keys("Escape")
        self.wait_for(lambda: "Version 1.20" not in self.tmux.screen_text(), "About to close")
        self.wait_for_text(MAIN_STATUS, STATUS_ROW)
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_ctrl_z_gives_the_terminal_to_the_shell_and_fg_redraws_the_window(self):
        self.start()
        self.assert_shows_a_quotation_of("DEFAULT.DAT")
        self.tmux.start_output_capture()
        self.tmux.send_keys("Tab")  # a state to come back to: the focus on That's Enough
        self.tmux.wait_output_settled()
        before = self.rows()
        for round_number in (1, 2):
            self.tmux.send_keys("C-z")
            # The shell has the terminal: its prompt on the normal screen, the
            # mouse off, the cursor shown, cooked mode.
            self.wait_for(lambda: self.tmux.pane_flags()["alternate_on"] == "0",
                          "the normal screen")
            self.wait_for(lambda: any("Stopped" in row for row in self.tmux.screen()),
                          "the shell to see the job stopped")
            flags = self.tmux.pane_flags()
            self.assertEqual((flags["mouse_button_flag"], flags["mouse_sgr_flag"],
                              flags["cursor_flag"]), ("0", "0", "1"), flags)
            stopped = os.path.join(self.tmux.workdir, "stopped-%d" % round_number)
            self.tmux.send_text("stty -a > %s; fg" % stopped)
            self.tmux.send_keys("Enter")
            # fg: the window whole again, as it was.
            self.wait_for(lambda: self.rows() == before,
                          "the window redrawn whole after fg (round %d)" % round_number)
            with open(stopped) as f:
                assert_cooked(self, f.read())
            self.assertEqual(self.tmux.pane_flags()["mouse_sgr_flag"], "1")
        self.tmux.send_keys("Enter")  # That's Enough, where the focus was left
        self.assert_ended_sanely(0)

    def test_ctrl_c_ends_the_program_from_any_window(self):
        # The terminal gives Ctrl+C to the program as a key, which ends it as
        # File, Exit does: exit code 0, the terminal sane.
        for keys, shown in (([], "Another One..."), (["M-h", "a"], "Version 1.20"),
                            (["M-f", "c", "Tab", "A"], "Convert to Binary"),
                            (["M-f"], "New Quote File")):
            with self.subTest(keys=keys):
                files = sorted(self.program.names())
                self.start()
                self.tmux.send_keys(*keys)
                self.wait_for_text(shown)
                self.tmux.send_keys("C-c")
                self.assert_ended_sanely(0)
                self.assertEqual(sorted(self.program.names()), files)  # nothing written

    def test_page_keys_and_ctrl_arrows_scroll_text1_from_the_buttons(self):
        self.use_long_collection(30)
        self.start()
        first = TEXT_ROWS[0]
        self.wait_for_text("Line 01", first)
        # Eight rows make a page; the focus stays on a button throughout.
        for keys, top in ((["NPage"], 9), (["C-Down"], 10), (["Tab", "C-Up", "C-Up"], 8),
                          (["PPage"], 1)):
            self.tmux.send_keys(*keys)
            self.wait_for_text("Line %02d" % top, first)
        self.tmux.send_keys("Enter")  # That's Enough still has Enter
        self.assert_ended_sanely(0)

    def test_scripts_are_shown_and_the_frame_never_moves(self):
        self.start_with_scripts_and_check_them()
        self.tmux.send_keys("M-f", "x")
        self.assert_ended_sanely(0)

    def test_a_fatal_failure_gives_the_exact_report_and_a_sane_terminal(self):
        self.program.write("QUOTE.FIL", b"")
        errors = self.program.file("errors.txt")
        self.tmux.run_in_shell(["sh", "-c", 'cd / && exec "$0" 2>"$1"',
                                self.program.file("velmora"), errors])
        self.assert_ended_sanely(255)
        with open(errors, "rb") as f:
            self.assertEqual(
                f.read(), b"\r\nInput past end of file in module STARTUP  at address 0001:0102\r\n")

    def test_converting_a_missing_file_ends_with_its_report(self):
        errors = self.program.file("errors.txt")
        self.tmux.run_in_shell(["sh", "-c", 'cd / && exec "$0" 2>"$1"',
                                self.program.file("velmora"), errors])
        self.wait_for_main_window()
        self.tmux.send_keys("M-f", "c")
        self.wait_for_text("Convert to Binary", DIALOG_TOP)
        self.tmux.send_keys("Tab")
        self.tmux.send_text("MISSING.DAT")
        self.tmux.send_keys("Tab", "Tab", "Enter")
        self.assert_ended_sanely(255)
        with open(errors, "rb") as f:
            self.assertEqual(
                f.read(), b"\r\nFile not found in module STARTUP  at address 0001:0501\r\n")
        self.assertFalse(os.path.exists(self.program.file("MISSING.BIN")))

    def test_a_fatal_failure_on_the_terminal_waits_for_a_key(self):
        self.program.write("QUOTE.FIL", b"")
        self.tmux.run_in_shell([self.program.file("velmora")])
        self.wait_for_text("Press any key to return to system")
        self.assertIn("Input past end of file in module STARTUP  at address 0001:0102",
                      self.tmux.screen_text())
        self.tmux.send_keys("q")
        self.assert_ended_sanely(255)


class InGnuScreen(unittest.TestCase):
    """The windows in GNU screen, itself in tmux. Screen holds an Esc back
    while the program has the mouse on, until the next byte comes."""

    def test_one_esc_closes_the_menu(self):
        screen = shutil.which("screen")
        self.assertIsNotNone(screen, "GNU screen is missing (apt-get install screen)")
        program = program_directory()
        self.addCleanup(program.remove)
        program.write("QUOTE.FIL", b"DEFAULT.DAT\r\n")
        tmux = TmuxSession(term="tmux-256color", rows=25, cols=80)
        tmux.start()
        self.addCleanup(tmux.close)
        # A screen session outlives its terminal, detached: it goes by name.
        session = os.path.basename(tmux.workdir)
        self.addCleanup(subprocess.run, [screen, "-S", session, "-X", "quit"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tmux.run_in_shell([screen, "-S", session, "-c", "/dev/null", "-q",
                           "sh", "-c", 'cd / && exec "$0"', program.file("velmora")])
        tmux.wait_for(lambda: "Another One..." in tmux.screen_text(), what="the main window")
        for _ in range(2):  # twice: the second time after a first Esc went through
            tmux.send_keys("F10")
            tmux.wait_for(lambda: "New Quote File" in tmux.screen_text(), what="the File menu")
            sent = time.monotonic()
            tmux.send_keys("Escape")  # and no key after it
            tmux.wait_for(lambda: "New Quote File" not in tmux.screen_text(),
                          what="one Esc to close the menu")
            print("\n[GNU screen] one Esc closed the menu %.2f s after it was sent"
                  % (time.monotonic() - sent), file=sys.stderr)
        tmux.send_keys("M-f", "x")
        self.assertEqual(tmux.wait_for_exit(), 0)
        assert_cooked(self, tmux.stty_after())


class WithoutATerminal(unittest.TestCase):
    def test_the_windowed_mode_says_so_in_one_line(self):
        program = program_directory()
        self.addCleanup(program.remove)
        result = subprocess.run([program.file("velmora")], stdin=subprocess.DEVNULL,
                                capture_output=True, cwd="/")
        self.assertEqual(result.returncode, 255)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
        self.assertTrue(result.stderr.endswith(b"\n"))


def cell_colours(tmux):
    """The screen as rows of (glyph, foreground, background), each colour
    "#rrggbb" for an RGB value, "ansi N" for a palette number, or "default"."""
    text = tmux.tmux("capture-pane", "-p", "-e", "-t", "main")
    rows = []
    for line in text.split("\n")[: tmux.rows]:
        fg, bg, cells = "default", "default", []
        for sgr, glyph in re.findall(r"\x1b\[([0-9;:]*)m|(.)", line):
            if glyph:
                cells.append((glyph, fg, bg))
                continue
            parts = [int(p or 0) for p in re.split("[;:]", sgr or "0")]
            i = 0
            while i < len(parts):
                part = parts[i]
                if part in (38, 48) and i + 1 < len(parts):
                    if parts[i + 1] == 2:
                        colour = "#%02x%02x%02x" % tuple(parts[i + 2:i + 5])
                        i += 5
                    else:
                        colour = "ansi %d" % parts[i + 2]
                        i += 3
                    if part == 38:
                        fg = colour
                    else:
                        bg = colour
                    continue
                if part == 0:
                    fg, bg = "default", "default"
                elif 30 <= part <= 37 or 90 <= part <= 97:
                    fg = "ansi %d" % (part - 30 if part < 90 else part - 82)
                elif 40 <= part <= 47 or 100 <= part <= 107:
                    bg = "ansi %d" % (part - 40 if part < 100 else part - 92)
                elif part == 39:
                    fg = "default"
                elif part == 49:
                    bg = "default"
                i += 1
        rows.append(cells)
    return rows


def besides_the_prompt(tmux):
    """The rows of the screen that are neither blank nor the shell's prompt."""
    return [row for row in tmux.screen() if row.strip() not in ("", "$", "#")]


class TerminalTypes(unittest.TestCase):
    """Terminal types that lack what the windows use elsewhere: an alternate
    screen, cursor addressing."""

    def prepare(self, term, terminfo_dir=None):
        """A program directory and a tmux whose shell runs the program as TERM."""
        program = program_directory()
        self.addCleanup(program.remove)
        env = {"TERM": term}
        if terminfo_dir:
            env["TERMINFO"] = terminfo_dir
        tmux = TmuxSession(term="tmux-256color", rows=25, cols=80)
        tmux.start()
        self.addCleanup(tmux.close)
        return program, tmux, env

    def start(self, term, env=None, errors=None):
        """The program as TERM `term` on DEFAULT.DAT, started from another
        directory with `env` added, until its main window shows; its standard
        error goes to the program directory's file `errors` when named."""
        program, tmux, term_env = self.prepare(term)
        term_env.update(env or {})
        program.write("QUOTE.FIL", b"DEFAULT.DAT\r\n")
        if errors:
            argv = ["sh", "-c", 'cd / && exec "$0" 2>"$1"', program.file("velmora"),
                    program.file(errors)]
        else:
            argv = ["sh", "-c", 'cd / && exec "$0"', program.file("velmora")]
        tmux.run_in_shell(argv, env=term_env)
        tmux.wait_for(lambda: "Another One..." in tmux.screen_text(), what="the main window")
        return program, tmux

    def test_a_failure_takes_the_windows_off_a_screen_without_an_alternate_screen(self):
        for term in ("vt100", "linux"):
            with self.subTest(term=term):
                program, tmux = self.start(term, errors="errors.txt")
                # A typed name that names no file is a fatal failure.
                tmux.send_keys("M-f", "c")
                tmux.wait_for(lambda: "Convert to Binary" in tmux.screen_text(),
                              what="the Convert window")
                tmux.send_keys("Tab")
                tmux.send_text("MISSING.DAT")
                tmux.send_keys("Tab", "Tab", "Enter")
                self.assertEqual(tmux.wait_for_exit(), 255)
                self.assertIn(b"File not found", program.read("errors.txt"))
                self.assertEqual(besides_the_prompt(tmux), [], "\n".join(tmux.screen()))

    def test_without_colours_keys_are_underlined_greyed_items_dim_and_focus_reversed(self):
        # vt100 has no colours and no dim (greyed is bold there); NO_COLOR
        # on a colour terminal that can dim.
        for term, no_colour, greyed in (("vt100", None, "bold"), ("xterm-mono", None, "bold"),
                                        ("tmux-256color", "1", "dim")):
            with self.subTest(term=term, no_colour=no_colour):
                _, tmux = self.start(term, env={"NO_COLOR": no_colour} if no_colour else None)
                cells = tmux.screen_attributes()
                menu_bar = cells[QUOTE_TOP + 1]
                text = "".join(c for c, _ in menu_bar)
                file_col, help_col = text.index("File"), text.index("Help")
                self.assertEqual(menu_bar[file_col][1], {"underline"})
                self.assertEqual(menu_bar[file_col + 1][1], set())
                self.assertEqual(menu_bar[help_col][1], {"underline"})
                # The focused button is reversed; no cell has a colour.
                button = cells[BUTTON_ROW]
                self.assertIn("reverse", button[ANOTHER_COL][1])
                self.assertNotIn("reverse", button[ENOUGH_COL][1])
                captured = tmux.tmux("capture-pane", "-p", "-e", "-t", "main")
                self.assertNotRegex(captured, r"\x1b\[[0-9;]*(3[0-7]|4[0-7]|38;5|48;5)[;m]")
                # In the window menu Restore is greyed, Move is live.
                tmux.send_keys("M-Space")
                tmux.wait_for(lambda: "Restore" in tmux.screen_text(), what="the window menu")
                cells = tmux.screen_attributes()
                for row in cells:
                    text = "".join(c for c, _ in row)
                    if "Restore" in text:
                        col = text.index("Restore")
                        self.assertIn(greyed, row[col + 1][1])
                        self.assertNotIn("underline", row[col + 1][1])
                    if "Move" in text:
                        col = text.index("Move")
                        self.assertNotIn(greyed, row[col + 1][1])
                        self.assertIn("underline", row[col][1])
                tmux.send_keys("Escape", "M-f", "x")
                self.assertEqual(tmux.wait_for_exit(), 0)

    def test_direct_colour_terminals_get_the_dos_palette_as_rgb(self):
        # Each entry takes a colour number as an RGB value, and writes it in
        # its own form (38:2::r:g:b, 38:2:r:g:b, 38;2;r;g;b); palette numbers
        # there would be near-black blues (#000001 to #00000f).
        red, white, grey, dark_grey = "#aa0000", "#ffffff", "#aaaaaa", "#555555"
        for term in ("xterm-direct", "kitty-direct", "alacritty-direct"):
            with self.subTest(term=term):
                _, tmux = self.start(term)

                def cell(row, text, offset=0):
                    cells = cell_colours(tmux)[row]
                    col = "".join(c for c, _, _ in cells).index(text) + offset
                    return cells[col]

                menu_bar = QUOTE_TOP + 1
                self.assertEqual(cell(menu_bar, "File"), ("F", red, grey))
                self.assertEqual(cell(menu_bar, "Help"), ("H", red, grey))
                self.assertEqual(cell(menu_bar, "File", 1), ("i", "ansi 0", grey))
                # An open menu: its highlighted item's key in white on black,
                # the others' in red; the open title inverted.
                tmux.send_keys("M-f")
                tmux.wait_for(lambda: "New Quote File" in tmux.screen_text(), what="File")
                self.assertEqual(cell(menu_bar, "File"), ("F", white, "ansi 0"))
                self.assertEqual(cell(menu_bar, "File", 1), ("i", grey, "ansi 0"))
                menu = range(menu_bar + 1, menu_bar + 6)
                self.assertEqual(cell(next(r for r in menu if "New Quote" in tmux.screen()[r]),
                                      "New Quote"), ("N", white, "ansi 0"))
                self.assertEqual(cell(next(r for r in menu if "Convert" in tmux.screen()[r]),
                                      "Convert"), ("C", red, grey))
                # Greyed: Restore in the window menu, in dark grey.
                tmux.send_keys("Escape", "M-Space")
                tmux.wait_for(lambda: "Restore" in tmux.screen_text(), what="the window menu")
                row = next(r for r in range(25) if "Restore" in tmux.screen()[r])
                self.assertEqual(cell(row, "Restore"), ("R", dark_grey, grey))
                every = {colour for row in cell_colours(tmux) for _, fg, bg in row
                         for colour in (fg, bg)}
                self.assertFalse({c for c in every if re.fullmatch("#0000(0[1-9a-f])", c)},
                                 every)
                tmux.send_keys("Escape", "M-f", "x")
                self.assertEqual(tmux.wait_for_exit(), 0)

    def test_eight_colours_give_a_highlighted_key_a_colour_not_bold(self):
        # Eight colours have no bright white but bold grey, which bitmap
        # fonts draw with doubled strokes that fill the cell: the key of a
        # highlighted item takes yellow (ANSI 3) over the black, the same
        # face as the grey text beside it. Greyed items stay bold black.
        yellow, grey, black = "ansi 3", "ansi 7", "ansi 0"
        for term in ("xterm", "screen", "linux"):
            with self.subTest(term=term):
                _, tmux = self.start(term)

                def cell(row, text, offset=0):
                    cells, attributes = cell_colours(tmux)[row], tmux.screen_attributes()[row]
                    col = "".join(c for c, _, _ in cells).index(text) + offset
                    return cells[col] + (attributes[col][1],)

                menu_bar = QUOTE_TOP + 1
                tmux.send_keys("M-f")
                tmux.wait_for(lambda: "New Quote File" in tmux.screen_text(), what="File")
                self.assertEqual(cell(menu_bar, "File"), ("F", yellow, black, set()))
                self.assertEqual(cell(menu_bar, "File", 1), ("i", grey, black, set()))
                row = next(r for r in range(25) if "New Quote" in tmux.screen()[r])
                self.assertEqual(cell(row, "New Quote"), ("N", yellow, black, set()))
                self.assertEqual(cell(row, "New Quote", 1), ("e", grey, black, set()))
                row = next(r for r in range(25) if "Convert" in tmux.screen()[r])
                self.assertEqual(cell(row, "Convert"), ("C", "ansi 1", grey, set()))
                tmux.send_keys("Escape", "M-Space")
                tmux.wait_for(lambda: "Restore" in tmux.screen_text(), what="the window menu")
                row = next(r for r in range(25) if "Restore" in tmux.screen()[r])
                self.assertEqual(cell(row, "Restore"), ("R", black, grey, {"bold"}))
                tmux.send_keys("Escape", "M-f", "x")
                self.assertEqual(tmux.wait_for_exit(), 0)

    def test_ctrl_c_ends_the_program_on_terminals_without_an_alternate_screen(self):
        for term in ("vt100", "linux"):
            with self.subTest(term=term):
                _, tmux = self.start(term)
                self.assertIn("Alt+F File", tmux.screen()[STATUS_ROW])
                tmux.send_keys("M-h", "a")
                tmux.wait_for(lambda: "Version 1.20" in tmux.screen_text(), what="About")
                tmux.send_keys("C-c")
                self.assertEqual(tmux.wait_for_exit(), 0)
                assert_cooked(self, tmux.stty_after())
                self.assertEqual(besides_the_prompt(tmux), [], "\n".join(tmux.screen()))

    def test_the_cursor_stands_on_the_focus_on_every_terminal(self):
        # Screen readers and braille displays follow the terminal's cursor:
        # it stands on the focused button, the list's highlighted entry and
        # the open menu's highlighted item, hidden where the terminal can hide
        # it, shown on vt100, which cannot.
        for term in ("vt100", "xterm-256color", "tmux-256color", "kitty-direct"):
            with self.subTest(term=term):
                _, tmux = self.start(term)

                def cursor():
                    x, y, shown = tmux.tmux("display", "-p", "-t", "main",
                                            "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
                    return int(y), int(x), shown == "1"

                def wait_on(row, col, what):
                    tmux.wait_for(lambda: cursor() == (row, col, term == "vt100"),
                                  what="the cursor on %s, not %r" % (what, cursor()))

                def column(row, text):
                    return tmux.screen()[row].index(text)

                wait_on(BUTTON_ROW, column(BUTTON_ROW, "Another One..."), "Another One...")
                tmux.send_keys("Tab")
                wait_on(BUTTON_ROW, column(BUTTON_ROW, "That's Enough"), "That's Enough")
                tmux.send_keys("BTab")
                wait_on(BUTTON_ROW, column(BUTTON_ROW, "Another One..."), "Another One...")
                # The open menu: the highlight bar of its item, one cell before
                # the caption.
                tmux.send_keys("F10")
                tmux.wait_for(lambda: "New Quote File" in tmux.screen_text(), what="File")
                row = next(r for r in range(25) if "New Quote File" in tmux.screen()[r])
                wait_on(row, column(row, "New Quote File") - 1, "New Quote File")
                tmux.send_keys("Down")
                wait_on(row + 1, column(row + 1, "Convert") - 1, "Convert")
                # The list's highlighted entry, as the arrows move it.
                tmux.send_keys("Up", "Enter")
                tmux.wait_for(lambda: "Choose Quote File" in tmux.screen_text(),
                              what="Choose Quote File")
                list_left = DIALOG_LEFT + 1 + 19 + 1  # window frame, list column, list frame
                for key, entry in (("Home", 0), ("Down", 1), ("Down", 2), ("Up", 1)):
                    tmux.send_keys(key)
                    wait_on(NEWFILE_LIST_TOP + 1 + entry, list_left, "entry %d" % entry)
                tmux.send_keys("Tab")  # OK
                row, col = NEWFILE_OK
                wait_on(row, column(row, "OK"), "OK")
                tmux.send_keys("C-c")
                self.assertEqual(tmux.wait_for_exit(), 0)

    def test_types_that_cannot_place_the_cursor_are_refused_in_one_line(self):
        # dumb ships with the system; the other is made here: a type that
        # can clear the screen but not address the cursor.
        terminfo = tempfile.mkdtemp(prefix="velmora-terminfo-")
        self.addCleanup(shutil.rmtree, terminfo, True)
        source = os.path.join(terminfo, "nocup.src")
        with open(source, "w") as f:
            f.write("velmora-nocup|clears but cannot address the cursor,\n"
                    "\tcols#80, lines#24, bel=^G, clear=\\E[H\\E[J, cr=\\r, cud1=\\n,\n")
        subprocess.run(["tic", "-o", terminfo, source], check=True)
        for term in ("dumb", "velmora-nocup"):
            with self.subTest(term=term):
                program, tmux, env = self.prepare(term, terminfo)
                tmux.run_in_shell(["sh", "-c", 'cd / && exec "$0"', program.file("velmora")],
                                  env=env)
                self.assertEqual(tmux.wait_for_exit(), 255)
                self.assertEqual(besides_the_prompt(tmux),
                                 ['velmora: the terminal type "%s" cannot place the cursor'
                                  % term])
                assert_cooked(self, tmux.stty_after())


if __name__ == "__main__":
    unittest.main()
