"""What a program asked its terminal to show: the records of pty_recorder.py
played into pyte's screen, to find where things are (a row's text, a
cell's colours) and what the terminal's picture must then hold.

    model = ScreenModel(log_path)
    model.update()                  # reads what was recorded since
    model.rows()                    # the text, one string a row
    model.cell(row, col)            # pyte's Char: data, fg, bg, reverse...
    model.alternate                 # the alternate screen is on
    model.modes_set                 # private modes the program has set and not reset

Only what pyte cannot parse is helped here: the alternate screen, the
repeat, scroll-up and scroll-down controls, colons in colour controls, the
VT100 line-drawing set in UTF-8, and sequences pyte would misread as text
(those with intermediates, DCS strings) are dropped.
"""

import codecs
import re
import struct

import pyte
from pyte import charsets

# Private modes: the alternate screen in its three forms.
ALTERNATE_MODES = (47, 1047, 1049)

_CHARSET_OR_SHIFT = re.compile(r"(\x1b[()][0-9A-Za-z]|\x0e|\x0f)")
_DROPPED = re.compile(
    r"\x1b[P_^X].*?(?:\x1b\\|\x07)"            # DCS, APC, PM, SOS strings
    r"|\x1b\[[<=>][0-9;:]*[ -/]*[@-~]"          # CSI with a < = > prefix
    r"|\x1b\[[0-9;:?]*[ -/]+[@-~]", re.S)       # CSI with intermediates
_COLON_SGR = re.compile(r"\x1b\[([0-9;:]*:[0-9;:]*)m")
# An escape sequence not yet whole at the end of what has arrived.
_UNFINISHED = re.compile(
    r"\x1b(?:\[[0-9;:?<=> -/]*|[P_^X](?:(?!\x1b\\)[^\x07])*\x1b?|[()])?$", re.S)


def _semicolon_sgr(match):
    """38:2::r:g:b, 38:2:r:g:b and 38:5:n in the ';' form pyte reads."""
    out = []
    for part in match.group(1).split(";"):
        fields = part.split(":")
        if len(fields) > 1 and fields[0] in ("38", "48", "58") and fields[1] == "2":
            rgb = [f for f in fields[2:] if f != ""][-3:]
            out.append(";".join([fields[0], "2"] + rgb))
        else:
            out.append(";".join(f for f in fields if f != ""))
    return "\x1b[" + ";".join(out) + "m"


class _Screen(pyte.Screen):
    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.alternate = False
        self.modes_set = set()
        self._saved_main = None
        self._last_char = None

    def draw(self, data):
        super().draw(data)
        if data:
            self._last_char = data[-1]

    # Cells opened by inserting or deleting characters take the current
    # background, as erased cells do (pyte leaves them in the default).
    def insert_characters(self, count=None):
        count = min(max(count or 1, 1), self.columns - self.cursor.x)
        super().insert_characters(count)
        line = self.buffer[self.cursor.y]
        for x in range(self.cursor.x, self.cursor.x + count):
            line[x] = self.cursor.attrs

    def delete_characters(self, count=None):
        count = min(max(count or 1, 1), self.columns - self.cursor.x)
        super().delete_characters(count)
        line = self.buffer[self.cursor.y]
        for x in range(self.columns - count, self.columns):
            line[x] = self.cursor.attrs

    def repeat_character(self, count=1):
        if self._last_char:
            self.draw(self._last_char * max(count, 1))

    def scroll_up(self, count=1):
        # The lines of the scrolling region move up, blanks come in below.
        saved = (self.cursor.x, self.cursor.y)
        top, bottom = self.margins or (0, self.lines - 1)
        self.cursor.y = bottom
        for _ in range(max(count, 1)):
            self.index()
        self.cursor.x, self.cursor.y = saved

    def scroll_down(self, count=1):
        saved = (self.cursor.x, self.cursor.y)
        top, bottom = self.margins or (0, self.lines - 1)
        self.cursor.y = top
        for _ in range(max(count, 1)):
            self.reverse_index()
        self.cursor.x, self.cursor.y = saved

    def set_mode(self, *modes, **kwargs):
        if kwargs.get("private"):
            self.modes_set.update(modes)
            if any(m in ALTERNATE_MODES for m in modes) and not self.alternate:
                if 1049 in modes:
                    self.save_cursor()
                self._saved_main = {y: dict(line) for y, line in self.buffer.items()}
                self.alternate = True
                self.buffer.clear()
                self.dirty.update(range(self.lines))
        super().set_mode(*modes, **kwargs)

    def reset_mode(self, *modes, **kwargs):
        if kwargs.get("private"):
            self.modes_set.difference_update(modes)
            if any(m in ALTERNATE_MODES for m in modes) and self.alternate:
                self.alternate = False
                self.buffer.clear()
                for y, line in (self._saved_main or {}).items():
                    self.buffer[y].update(line)
                if 1049 in modes:
                    self.restore_cursor()
                self.dirty.update(range(self.lines))
        super().reset_mode(*modes, **kwargs)


    def set_margins(self, *args, **kwargs):
        # CSI ? Pm r is XTRESTORE, the modes saved by CSI ? Pm s (which
        # pyte leaves alone): it sets no margins.
        if kwargs.get("private"):
            return
        super().set_margins(*args)


class _Stream(pyte.Stream):
    csi = dict(pyte.Stream.csi, b="repeat_character", S="scroll_up", T="scroll_down")
    events = pyte.Stream.events | {"repeat_character", "scroll_up", "scroll_down"}


class ScreenModel:
    def __init__(self, log_path):
        self.log_path = log_path
        self.screen = _Screen(80, 25)
        self.stream = _Stream(self.screen)
        self.stream.use_utf8 = True
        self._decoder = codecs.getincrementaldecoder("utf-8")("replace")
        self._offset = 0
        self._pending = ""
        self.size_changes = []  # (rows, cols) in the order recorded
        self.output_length = 0

    # ---- reading the records ----
    def update(self):
        """Plays what was recorded since the last call; returns True when
        anything was."""
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self._offset)
                data = f.read()
        except FileNotFoundError:
            return False
        position, changed = 0, False
        while position < len(data):
            kind = data[position:position + 1]
            if kind == b"R":
                if len(data) - position < 5:
                    break
                rows, cols = struct.unpack(">HH", data[position + 1:position + 5])
                self._feed_text("", final=True)
                self.screen.resize(rows, cols)
                self.size_changes.append((rows, cols))
                position += 5
            elif kind == b"O":
                if len(data) - position < 5:
                    break
                (length,) = struct.unpack(">I", data[position + 1:position + 5])
                if len(data) - position - 5 < length:
                    break
                chunk = data[position + 5:position + 5 + length]
                self.output_length += length
                self._feed_text(self._decoder.decode(chunk))
                position += 5 + length
            else:
                raise ValueError("a damaged record log at byte %d" % (self._offset + position))
            changed = True
        self._offset += position
        return changed

    def _feed_text(self, text, final=False):
        text = self._pending + text
        self._pending = ""
        if not final:
            unfinished = _UNFINISHED.search(text)
            if unfinished:
                self._pending = text[unfinished.start():]
                text = text[:unfinished.start()]
        text = _DROPPED.sub("", text)
        text = _COLON_SGR.sub(_semicolon_sgr, text)
        for piece in _CHARSET_OR_SHIFT.split(text):
            if not piece:
                continue
            if piece == "\x0e":
                self.screen.shift_out()
            elif piece == "\x0f":
                self.screen.shift_in()
            elif len(piece) == 3 and piece[0] == "\x1b" and piece[1] in "()":
                if piece[2] in charsets.MAPS:
                    self.screen.define_charset(piece[2], piece[1])
            else:
                self.stream.feed(piece)

    # ---- what it shows ----
    @property
    def size(self):
        return self.screen.lines, self.screen.columns

    @property
    def alternate(self):
        return self.screen.alternate

    @property
    def modes_set(self):
        return set(self.screen.modes_set)

    @property
    def cursor(self):
        """(row, col, hidden)."""
        c = self.screen.cursor
        return c.y, c.x, c.hidden

    def rows(self):
        return [row.rstrip("\x00") for row in self.screen.display]

    def cell(self, row, col):
        return self.screen.buffer[row][col]
