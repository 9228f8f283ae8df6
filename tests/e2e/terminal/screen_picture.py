"""A terminal window's picture, read cell by cell: the background colour of
each cell, whether anything is drawn in it (ink), the colour it is drawn
in, and whether a frame line runs through it. Compared with what the
program asked for (a ScreenModel), it gives every cell where the terminal
shows something else: a letter that is not there, a cell left over from an
earlier screen, colours that were meant to differ and do not.

    picture = Picture.from_ppm(data)            # `import -window W ppm:-`
    grid = Grid.calibrate(picture, rows, cols)  # from two red marker cells
    faults = compare(model, picture, grid)      # [] when the screen agrees

Nothing here reads letters: a cell is drawn or blank, of one colour or
another, and a frame's line runs through it or not.
"""

from collections import Counter

# How far (the largest of the three channel differences) a pixel must be
# from its cell's background to count as drawn.
INK_DISTANCE = 64
# Colours closer than this are the same colour on the screen.
SAME_COLOUR = 40
# Cells drawn (nearly) whole in their foreground colour: no background to see.
SOLID = set("█▌▐▀▄░▒▓▲▼■")
# Cells drawn whole, or in a shade some terminals draw as one flat colour:
# they show as a colour of their own, not as ink on a background.
FULL = set("█▌▐▀▄░▒▓")
HORIZONTAL = set("─═")
VERTICAL = set("│║")


def distance(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2]))


class Picture:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def from_ppm(cls, data):
        """A binary PPM (P6) with 8 bits a channel."""
        fields, position = [], 0
        while len(fields) < 4:
            while data[position:position + 1].isspace():
                position += 1
            if data[position:position + 1] == b"#":
                position = data.index(b"\n", position)
                continue
            end = position
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[position:end])
            position = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[position + 1:position + 1 + width * height * 3])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def holds(self, grid, rows, cols):
        """True when every cell of a rows x cols grid lies inside the picture."""
        x1, y1 = grid.box(rows - 1, cols - 1)[2:]
        return x1 <= self.width and y1 <= self.height

    def block(self, x0, y0, x1, y1):
        """The pixels of a rectangle, row by row, as lists of (r, g, b)."""
        rows = []
        for y in range(max(y0, 0), min(y1, self.height)):
            start = (y * self.width + max(x0, 0)) * 3
            end = (y * self.width + min(x1, self.width)) * 3
            line = self.pixels[start:end]
            rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
        return rows


def is_marker(p):
    """The calibration marks are red cells: red well above green and blue."""
    return p[0] >= 100 and p[0] - p[1] >= 60 and p[0] - p[2] >= 60


class Grid:
    """Where the cells are in the picture: the top left corner of the first
    and the width and height of one cell, in pixels."""

    def __init__(self, left, top, cell_width, cell_height):
        self.left, self.top = left, top
        self.cell_width, self.cell_height = cell_width, cell_height

    @classmethod
    def calibrate(cls, picture, rows, cols):
        """From a picture that shows a red cell in the top left and bottom
        right corners of a `rows` x `cols` screen and nothing else red."""
        xs, ys = [], []
        for y in range(picture.height):
            line = picture.pixels[y * picture.width * 3:(y + 1) * picture.width * 3]
            for x in range(picture.width):
                if is_marker(line[x * 3:x * 3 + 3]):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            raise ValueError("no marker cells in the picture")
        left, top, right, bottom = min(xs), min(ys), max(xs) + 1, max(ys) + 1
        grid = cls(left, top, (right - left) / cols, (bottom - top) / rows)
        # The first marker alone must be one cell: else the picture is not
        # the screen asked for (another size, something else red).
        first = [x for x, y in zip(xs, ys)
                 if y < top + grid.cell_height and x < left + 1.5 * grid.cell_width]
        if abs(max(first) + 1 - left - grid.cell_width) > 1.5:
            raise ValueError("the marker cells do not give a %d x %d grid" % (rows, cols))
        return grid

    def box(self, row, col):
        """The cell's pixels: x0, y0, x1, y1."""
        return (round(self.left + col * self.cell_width), round(self.top + row * self.cell_height),
                round(self.left + (col + 1) * self.cell_width),
                round(self.top + (row + 1) * self.cell_height))

    def centre(self, row, col):
        return (int(self.left + (col + 0.5) * self.cell_width),
                int(self.top + (row + 0.5) * self.cell_height))


class Cell:
    """One cell as the picture shows it."""

    def __init__(self, pixels):
        everything = [p for line in pixels for p in line]
        self.background = Counter(everything).most_common(1)[0][0]
        # Ink is looked for inside a one-pixel margin: a neighbour's glyph
        # may lean over the edge.
        inner = [line[1:-1] for line in pixels[1:-1]]
        drawn = [p for line in inner for p in line if distance(p, self.background) >= INK_DISTANCE]
        self.ink = len(drawn)
        self.ink_colour = max(drawn, key=lambda p: distance(p, self.background)) if drawn else None
        self.pixels = pixels

    def has_line(self, horizontal, share=0.8):
        """A frame line: a row (or column) of pixels drawn for `share` of
        the cell's width (height)."""
        lines = self.pixels if horizontal else list(zip(*self.pixels))
        for line in lines:
            if sum(distance(p, self.background) >= INK_DISTANCE for p in line) >= share * len(line):
                return True
        return False


def read_cells(picture, grid, rows, cols):
    return [[Cell(picture.block(*grid.box(r, c))) for c in range(cols)] for r in range(rows)]


def effective_colours(char):
    """(foreground, background) of a model cell, reverse video applied."""
    fg, bg = char.fg, char.bg
    if char.reverse:
        fg, bg = bg, fg
        fg = "reverse-" + fg if fg == "default" else fg
        bg = "reverse-" + bg if bg == "default" else bg
    return fg, bg


def compare(model, picture, grid, region=None):
    """The cells where the picture differs from the model, as lines of text
    (empty when the terminal shows what the program drew). `region` is
    (top, left, bottom, right) to compare a part, else the whole screen."""
    rows, cols = model.size
    top, left, bottom, right = region or (0, 0, rows, cols)
    cells = read_cells(picture, grid, rows, cols)
    cursor_row, cursor_col, cursor_hidden = model.cursor
    by_cell = {}   # (row, col): what is wrong there
    backgrounds, inks, full = {}, {}, []

    def wrong(r, c, text):
        by_cell.setdefault((r, c), []).append("row %d col %d: %s" % (r, c, text))

    for r in range(top, bottom):
        for c in range(left, right):
            char, cell = model.cell(r, c), cells[r][c]
            if not cursor_hidden and (r, c) == (cursor_row, cursor_col):
                continue  # the terminal draws its cursor here
            data = char.data
            if data == "":
                continue  # the right half of a wide character
            fg, bg = effective_colours(char)
            blank = data.isspace() and not (char.underscore or char.strikethrough)
            if blank and cell.ink > 1:
                wrong(r, c, "drawn (%d pixels) where the program left it blank" % cell.ink)
            elif not blank and data not in FULL and cell.ink < 2:
                wrong(r, c, "%r not drawn (fg %s on bg %s)" % (data, fg, bg))
            if data in HORIZONTAL and not cell.has_line(True):
                wrong(r, c, "no horizontal line through %r" % data)
            if data in VERTICAL and not cell.has_line(False):
                wrong(r, c, "no vertical line through %r" % data)
            if data in FULL:
                full.append(((r, c), data, bg, cell))
            if data not in SOLID:
                backgrounds.setdefault(bg, []).append(((r, c), cell.background))
            if not blank and data not in SOLID and cell.ink_colour is not None:
                inks.setdefault(fg, []).append(((r, c), cell.ink_colour))
    # Every cell of one background colour shows one colour.
    shown = {}
    for colour, seen in backgrounds.items():
        shown[colour] = common = Counter(p for _, p in seen).most_common(1)[0][0]
        for (r, c), p in seen:
            if distance(p, common) >= SAME_COLOUR:
                wrong(r, c, "background %s where the others of %s show %s" % (p, colour, common))
    # A block or shade stands out from the background around it.
    for (r, c), data, bg, cell in full:
        if cell.ink < 2 and bg in shown and distance(cell.background, shown[bg]) < 24:
            wrong(r, c, "%r not drawn (as its background %s)" % (data, shown[bg]))
    # A visible cursor may stand elsewhere than the program left it (a
    # resize moves it in some terminals): one cell amiss is let be then.
    if not cursor_hidden and len(by_cell) == 1:
        by_cell.clear()
    faults = [f for spot in sorted(by_cell) for f in by_cell[spot]]
    # Colours the program told apart, the terminal shows apart; the
    # terminal's default colours may be any of them.
    named = [c for c in shown if "default" not in c]
    for i, a in enumerate(named):
        for b in named[i + 1:]:
            if distance(shown[a], shown[b]) < SAME_COLOUR:
                faults.append("backgrounds %s and %s both show as %s" % (a, b, shown[a]))
    ink_shown = {}
    for colour, seen in inks.items():
        if len(seen) >= 3 and "default" not in colour:
            ordered = sorted((p for _, p in seen), key=sum)
            ink_shown[colour] = ordered[len(ordered) // 2]
    named = list(ink_shown)
    for i, a in enumerate(named):
        for b in named[i + 1:]:
            if distance(ink_shown[a], ink_shown[b]) < SAME_COLOUR:
                faults.append("text in %s and in %s both show as %s" % (a, b, ink_shown[a]))
    return faults
