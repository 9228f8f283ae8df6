"""The two readings of a terminal the X terminal checks rest on: the screen
model played from pty_recorder.py's records, and the comparison of a
window's picture with it. Run with Debian's python3, which has pyte."""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_model import ScreenModel  # noqa: E402
from screen_picture import Grid, Picture, compare  # noqa: E402


def model_of(*records):
    """A ScreenModel over a record file of ("R", rows, cols) and bytes."""
    handle, path = tempfile.mkstemp(prefix="velmora-records-")
    with os.fdopen(handle, "wb") as f:
        for record in records:
            if isinstance(record, tuple):
                f.write(b"R" + struct.pack(">HH", record[1], record[2]))
            else:
                f.write(b"O" + struct.pack(">I", len(record)) + record)
    model = ScreenModel(path)
    model.update()
    os.remove(path)
    return model


class ScreenModelTest(unittest.TestCase):
    def test_what_pyte_lacks_is_played_as_terminals_do(self):
        model = model_of(("R", 3, 10),
                         b"ab\x1b[3b"                        # REP: b three times more
                         b"\r\n\x1b[47mxyz\x1b[1;1H\x1b[1P"  # DCH takes the background
                         b"\x1b[3;1H\x1b(0qx\x1b(B")          # the VT100 line set
        self.assertEqual(model.rows()[0][:5], "bbbb ")
        self.assertEqual(model.cell(0, 9).bg, "white")
        self.assertEqual(model.rows()[2][:2], "─│")

    def test_the_alternate_screen_keeps_the_main_one(self):
        model = model_of(("R", 2, 8), b"shell\x1b[?1049h\x1b[H\x1b[?1000hwindows")
        self.assertTrue(model.alternate)
        self.assertEqual(model.rows()[0].strip(), "windows")
        self.assertIn(1000, model.modes_set)
        model = model_of(("R", 2, 8), b"shell\x1b[?1049h\x1b[H\x1b[?1000hwindows\x1b[?1000l\x1b[?1049l")
        self.assertFalse(model.alternate)
        self.assertEqual(model.rows()[0].strip(), "shell")
        self.assertEqual(model.modes_set, set())

    def test_colons_in_colours_and_a_sequence_split_between_records(self):
        model = model_of(("R", 1, 8), b"\x1b[38:2::1:2:3m\x1b[4", b"8;5;196mA", ("R", 1, 6))
        self.assertEqual(model.rows()[0], "A     ")
        self.assertEqual(model.cell(0, 0).fg, "010203")
        self.assertEqual(model.size, (1, 6))


def picture_of(cells, width=4, height=6):
    """A picture of rows of cells, each "." (blank, grey) or "#" (a black
    glyph in the middle of grey), `width` x `height` pixels a cell; and the
    grid found from a picture of the same size with red corner cells."""
    rows, cols = len(cells), len(cells[0])
    grey, black, red = bytes((200, 200, 200)), bytes((0, 0, 0)), bytes((220, 0, 0))

    def draw(colour_at):
        return Picture(cols * width, rows * height, b"".join(
            colour_at(x, y) for y in range(rows * height) for x in range(cols * width)))

    def shown(x, y):
        inside = 1 <= x % width < width - 1 and 1 <= y % height < height - 1
        return black if cells[y // height][x // width] == "#" and inside else grey

    def marks(x, y):
        return red if (x // width, y // height) in ((0, 0), (cols - 1, rows - 1)) else grey

    return draw(shown), Grid.calibrate(draw(marks), rows, cols)


class PictureTest(unittest.TestCase):
    def test_the_grid_is_found_from_the_corner_marks(self):
        _, grid = picture_of(["...", "..."], width=5, height=7)
        self.assertEqual((grid.left, grid.top, grid.cell_width, grid.cell_height), (0, 0, 5, 7))

    def test_a_picture_that_shows_the_model_agrees(self):
        model = model_of(("R", 2, 3), b"\x1b[?25l\x1b[47mA B\r\n\x1b[47m C ")
        picture, grid = picture_of(["#.#", ".#."])
        self.assertEqual(compare(model, picture, grid), [])

    def test_a_letter_missing_and_a_cell_left_over_are_named(self):
        model = model_of(("R", 2, 3), b"\x1b[?25l\x1b[47mA B\r\n\x1b[47m C ")
        picture, grid = picture_of(["..#", ".##"])
        self.assertEqual(compare(model, picture, grid), [
            "row 0 col 0: 'A' not drawn (fg default on bg white)",
            "row 1 col 2: drawn (8 pixels) where the program left it blank"])

    def test_colours_meant_to_differ_that_show_alike_are_named(self):
        # Two backgrounds the program told apart, both grey in the picture.
        model = model_of(("R", 1, 3), b"\x1b[?25l\x1b[47m  \x1b[40m ")
        picture, grid = picture_of(["..."])
        self.assertEqual(compare(model, picture, grid),
                         ["backgrounds white and black both show as (200, 200, 200)"])


if __name__ == "__main__":
    unittest.main()
