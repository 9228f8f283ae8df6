/*
 * Edits a text kept as bytes and shows it as glyphs broken into visual lines. text_ is the source;
 * glyphs_ and lines_ are derived from it, and edits go through Replace so that the byte offsets in
 * all three agree. The cursor is a byte offset too: PositionOf turns it into line and column, and
 * OffsetAt turns a line and column back into an offset. A handled key changes text or cursor, then
 * the view is scrolled to the cursor and a repaint asked for.
 */
#include "toolkit/controls/text_box.h"

#include <algorithm>
#include <climits>

#include "text/utf8.h"
#include "toolkit/canvas.h"

namespace toolkit {

TextBox::TextBox(Form& form, const ControlRow& table)
    : Control(form, table),
      text_(table.text),
      multiline_(table.multiline),
      vscroll_(table.vscroll),
      hscroll_(table.hscroll),
      border_(table.border != 0) {
  DecodeAll();
}

void TextBox::DecodeAll() {
  glyphs_ = DecodeText(text_);
  // Judged for the text as a whole: a single invalid sequence turns it off, and Replace then
  // decodes everything at each edit.
  utf8_ = ::text::IsValidUtf8(text_);
  // Marks the kept lines as stale; VisualLines breaks the text anew when it is next asked.
  lines_width_ = -1;
}

void TextBox::SetText(std::string text) {
  text_ = std::move(text);
  DecodeAll();
  cursor_ = 0;
  top_line_ = 0;
  left_column_ = 0;
  wanted_column_ = -1;
  PaintNow();
}

void TextBox::SetCursorOffset(std::size_t offset) {
  cursor_ = std::min(offset, text_.size());
  // Onto a glyph boundary.
  auto it = GlyphAt(cursor_);
  cursor_ = it == glyphs_.end() ? text_.size() : it->offset;
  wanted_column_ = -1;
  KeepCursorInView(VisualLines());
  Invalidate();
}

int TextBox::TextRows() const {
  return std::max(0, Bounds().height - 2 * Border());
}

// The bar's column is taken off however short the text is, so the wrap width never depends on the
// number of lines it yields.
int TextBox::TextColumns() const {
  return std::max(0, Bounds().width - 2 * Border() - (ShowsScrollBar() ? 1 : 0));
}

// A single-line box of height 3 has its text on row 1, one of height 4 also on row 1.
int TextBox::TextTop() const {
  return multiline_ ? Border() : (Bounds().height - 1) / 2;
}

bool TextBox::Wraps() const {
  return multiline_ && !hscroll_;
}

const std::vector<LineSpan>& TextBox::VisualLines() const {
  if (!multiline_) {
    // Set on every call, since a single-line box does not use lines_width_ to tell whether its
    // line is current.
    lines_.assign(1, LineSpan{0, text_.size()});
    return lines_;
  }
  // Without wrapping, a width far beyond any real line leaves the line feeds to do the breaking.
  const int width = Wraps() ? TextColumns() : INT_MAX / 4;
  // TextColumns is never negative, so the -1 of stale lines matches no width. A changed box width
  // is noticed here as well.
  if (lines_width_ != width) {
    lines_ = WrapGlyphs(glyphs_, text_.size(), width, true);
    lines_width_ = width;
  }
  return lines_;
}

// Leaves cursor_ as it is: InsertText and Backspace move it afterwards, while Delete edits behind
// the cursor and needs no move.
void TextBox::Replace(std::size_t begin, std::size_t end, const std::string& bytes) {
  text_.replace(begin, end - begin, bytes);
  if (!utf8_ || !::text::IsValidUtf8(bytes)) {
    // The text may now read the other way, which changes every glyph.
    DecodeAll();
    return;
  }
  // Valid UTF-8 stays valid when whole sequences go in or out: only the
  // glyphs of the edit change, and those after it move.
  const auto first = static_cast<std::size_t>(GlyphAt(begin) - glyphs_.begin());
  // Both indexes are looked up while glyphs_ still holds the old offsets, although text_ has
  // already changed.
  const auto last = static_cast<std::size_t>(GlyphAt(end) - glyphs_.begin());
  // These offsets count from the start of bytes, so begin is added to place them in the text.
  std::vector<Glyph> added = DecodeText(bytes);
  for (Glyph& glyph : added)
    glyph.offset += begin;
  glyphs_.erase(glyphs_.begin() + static_cast<std::ptrdiff_t>(first),
                glyphs_.begin() + static_cast<std::ptrdiff_t>(last));
  glyphs_.insert(glyphs_.begin() + static_cast<std::ptrdiff_t>(first), added.begin(), added.end());
  // Replacing bytes 3 to 5 with three bytes turns offset 9 into 9 - 5 + 3 + 3 = 10. These glyphs
  // lie at or past end, so the unsigned subtraction cannot go below zero.
  for (std::size_t i = first + added.size(); i < glyphs_.size(); ++i)
    glyphs_[i].offset = glyphs_[i].offset - end + begin + bytes.size();
  // Has to come last: it reads the new text_ and glyphs_ against the old lines_.
  MendLines(begin, end, begin + bytes.size());
}

// Breaks lines anew from shortly before the edit until a new line start meets an old one, then
// splices them in and shifts the rest. old_end is an offset in the old text and new_end the same
// point in the new one; lines_ still holds old offsets on entry.
void TextBox::MendLines(std::size_t begin, std::size_t old_end, std::size_t new_end) {
  // Stale lines are not worth mending, as VisualLines will rebuild them in full.
  if (!multiline_ || lines_width_ < 0)
    return;
  // The line of the edit and the two before it may break anew (a word that
  // now fits pulls back); every line from the first that begins where an old
  // one began, past the edit, is the old line moved.
  const auto after_edit = std::upper_bound(
      lines_.begin(), lines_.end(), begin,
      [](std::size_t offset, const LineSpan& line) { return offset < line.begin; });
  // The last line that begins at or before the edit; the subtraction counts on the first line
  // doing so.
  const std::size_t edit_line = static_cast<std::size_t>(after_edit - lines_.begin()) - 1;
  const std::size_t restart = edit_line >= 2 ? edit_line - 2 : 0;
  std::size_t old_line = edit_line + 1;
  std::vector<LineSpan> mended;
  // This line begins no later than the edit, so its old offset is still right in the new glyphs.
  std::size_t first = static_cast<std::size_t>(GlyphAt(lines_[restart].begin) - glyphs_.begin());
  bool joined = false;
  while (true) {
    const WrappedLine line = WrapLineAt(glyphs_, text_.size(), first, lines_width_, true);
    mended.push_back(line.span);
    if (line.last)
      break;
    const std::size_t next = line.next < glyphs_.size() ? glyphs_[line.next].offset : text_.size();
    if (next >= new_end) {
      // The same point in the old text: after 3 bytes are inserted at 10, old_end is 10 and
      // new_end 13, so a new line start at 40 was at 37.
      const std::size_t was = next - new_end + old_end;
      // Line starts rise in both lists, so old_line only moves forward and the search never starts
      // over.
      while (old_line < lines_.size() && lines_[old_line].begin < was)
        ++old_line;
      if (old_line < lines_.size() && lines_[old_line].begin == was) {
        joined = true;
        break;
      }
    }
    first = line.next;
  }
  const auto from = lines_.begin() + static_cast<std::ptrdiff_t>(restart);
  // If no old start was met, everything from restart to the end is replaced.
  const auto to = joined ? lines_.begin() + static_cast<std::ptrdiff_t>(old_line) : lines_.end();
  // Counted before the erase and insert, which make the iterators invalid.
  const std::size_t kept = static_cast<std::size_t>(lines_.end() - to);
  lines_.erase(from, to);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(restart), mended.begin(),
                mended.end());
  // The kept lines now stand at the end of lines_. They begin at or past old_end, so the
  // subtraction cannot go below zero.
  for (std::size_t i = lines_.size() - kept; i < lines_.size(); ++i) {
    lines_[i].begin = lines_[i].begin - old_end + new_end;
    lines_[i].end = lines_[i].end - old_end + new_end;
  }
}

std::vector<Glyph>::const_iterator TextBox::GlyphAt(std::size_t offset) const {
  return GlyphAtOffset(glyphs_, offset);
}

// Counts cells, not glyphs: a mark of width 0 adds nothing and a wide glyph adds more than one.
int TextBox::CellsBetween(std::size_t begin, std::size_t end) const {
  int cells = 0;
  for (auto it = GlyphAt(begin); it != glyphs_.end() && it->offset < end; ++it)
    cells += it->width;
  return cells;
}

// The cursor steps over a glyph together with the marks drawn in its cell,
// so it never stands between a letter and its accent.
std::size_t TextBox::PreviousGlyph(std::size_t offset) const {
  auto it = GlyphAt(offset);
  while (it != glyphs_.begin()) {
    --it;
    if (it->width > 0 || it == glyphs_.begin())
      return it->offset;
  }
  return 0;
}

std::size_t TextBox::NextGlyph(std::size_t offset) const {
  auto it = GlyphAt(offset);
  if (it == glyphs_.end())
    return text_.size();
  ++it;
  while (it != glyphs_.end() && it->width == 0)
    ++it;
  return it == glyphs_.end() ? text_.size() : it->offset;
}

TextBox::Position TextBox::PositionOf(std::size_t offset,
                                      const std::vector<LineSpan>& lines) const {
  // The last line that begins at or before the offset.
  const auto after =
      std::upper_bound(lines.begin(), lines.end(), offset,
                       [](std::size_t o, const LineSpan& line) { return o < line.begin; });
  // An offset where one line ends and the next begins belongs to the next, at column 0. lines must
  // hold at least one entry.
  const int line = after == lines.begin() ? 0 : static_cast<int>(after - lines.begin()) - 1;
  return Position{line, CellsBetween(lines[line].begin, offset)};
}

std::size_t TextBox::LineEnd(int line, const std::vector<LineSpan>& lines) const {
  const LineSpan& span = lines[line];
  // A line broken by wrapping ends where the next begins; the cursor stays
  // on this line before the blank it was broken at.
  const bool wrapped = line + 1 < static_cast<int>(lines.size()) &&
                       lines[line + 1].begin == span.end && span.end > span.begin;
  // If "hello " spans 0 to 6 and the next line begins at 6, this gives 5, because PositionOf would
  // put 6 on the next line.
  return wrapped ? PreviousGlyph(span.end) : span.end;
}

std::size_t TextBox::OffsetAt(int line, int column, const std::vector<LineSpan>& lines) const {
  line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
  const std::size_t end = LineEnd(line, lines);
  int col = 0;
  for (auto it = GlyphAt(lines[line].begin); it != glyphs_.end() && it->offset < end; ++it) {
    // A column inside a wide glyph gives that glyph's start. Marks of width 0 are passed over
    // along with their letter, and a column beyond the line ends up at LineEnd.
    if (col + it->width > column)
      return it->offset;
    col += it->width;
  }
  return end;
}

void TextBox::KeepCursorInView(const std::vector<LineSpan>& lines) {
  const Position pos = PositionOf(cursor_, lines);
  // At least one row, so that a box too small for text still gets a consistent top line.
  const int rows = std::max(1, multiline_ ? TextRows() : 1);
  if (multiline_) {
    if (pos.line < top_line_)
      top_line_ = pos.line;
    if (pos.line >= top_line_ + rows)
      top_line_ = pos.line - rows + 1;
  }
  // A wrapping box has nothing to scroll sideways, so its left_column_ stays 0.
  if (!Wraps()) {
    const int cols = std::max(1, TextColumns());
    if (pos.column < left_column_)
      left_column_ = pos.column;
    if (pos.column >= left_column_ + cols)
      left_column_ = pos.column - cols + 1;
  }
}

void TextBox::ScrollBy(int lines) {
  top_line_ = std::clamp(top_line_ + lines, 0, MaxTopLine());
  Invalidate();
}

void TextBox::InsertText(const std::string& bytes) {
  std::size_t replaced_end = cursor_;
  if (overwrite_) {
    // Overwriting stops at a line feed, so typing at the end of a line lengthens it instead of
    // joining it to the next.
    auto it = GlyphAt(cursor_);
    if (it != glyphs_.end() && it->code_point != U'\n')
      replaced_end = it->offset + it->length;
  }
  Replace(cursor_, replaced_end, bytes);
  cursor_ += bytes.size();
  // A byte that made the text valid or invalid UTF-8 changes how it reads.
  cursor_ = GlyphAt(cursor_) == glyphs_.end() ? text_.size() : GlyphAt(cursor_)->offset;
}

bool TextBox::HandleKey(const KeyEvent& key) {
  if (key.alt)
    return false;
  // Read before any edit below mends the lines.
  const std::vector<LineSpan>& lines = VisualLines();
  // pos and lines describe the text before the key. lines refers to lines_ itself, so a case that
  // edits must not use either afterwards.
  const Position pos = PositionOf(cursor_, lines);
  const int rows = std::max(1, TextRows());
  bool keep_column = false;
  switch (key.key) {
    case Key::Char:
      if (key.ctrl || key.ch < 32 || key.ch == 127)
        return false;
      InsertText(EncodeGlyph(key.ch, utf8_));
      break;
    case Key::Enter:
      if (!multiline_)
        return false;
      InsertText("\n");
      break;
    case Key::Backspace:
      // At the start of the text nothing is removed, yet the key still counts as handled.
      if (cursor_ > 0) {
        const std::size_t previous = PreviousGlyph(cursor_);
        // PreviousGlyph steps over a letter and its marks together, so both are removed at once.
        Replace(previous, cursor_, "");
        cursor_ = previous;
      }
      break;
    case Key::Delete:
      if (cursor_ < text_.size()) {
        Replace(cursor_, NextGlyph(cursor_), "");
      }
      break;
    case Key::Insert:
      overwrite_ = !overwrite_;
      break;
    case Key::Left:
      cursor_ = PreviousGlyph(cursor_);
      break;
    case Key::Right:
      cursor_ = NextGlyph(cursor_);
      break;
    case Key::Home:
      cursor_ = key.ctrl ? 0 : lines[pos.line].begin;
      break;
    case Key::End:
      cursor_ = key.ctrl ? text_.size() : LineEnd(pos.line, lines);
      break;
    case Key::Up:
    case Key::Down:
    case Key::PageUp:
    case Key::PageDown: {
      if (!multiline_)
        return false;
      const int step = (key.key == Key::Up || key.key == Key::Down) ? 1 : rows;
      const int direction = (key.key == Key::Up || key.key == Key::PageUp) ? -1 : 1;
      // Taken only at the first of a run of vertical moves: from column 20 through a line of 5
      // cells, the cursor returns to column 20 on the next long line.
      if (wanted_column_ < 0)
        wanted_column_ = pos.column;
      const int target =
          std::clamp(pos.line + direction * step, 0, static_cast<int>(lines.size()) - 1);
      if (key.key == Key::PageUp || key.key == Key::PageDown) {
        // Moving the view by the same step keeps the cursor on its screen row, except near the
        // ends; a value too large is cut back after the switch.
        top_line_ = std::max(0, top_line_ + direction * step);
      }
      cursor_ = OffsetAt(target, wanted_column_, lines);
      keep_column = true;
      break;
    }
    default:
      return false;
  }
  if (!keep_column)
    wanted_column_ = -1;
  // The edit may have changed how the text breaks.
  top_line_ = std::clamp(top_line_, 0, MaxTopLine());
  // Asks for the lines again, since an edit may have mended them or left them stale.
  KeepCursorInView(VisualLines());
  Invalidate();
  return true;
}

void TextBox::HandleMouse(const ControlMouse& mouse) {
  const int b = Border();
  if (mouse.action == MouseAction::WheelUp || mouse.action == MouseAction::WheelDown) {
    if (multiline_)
      ScrollBy(mouse.action == MouseAction::WheelUp ? -3 : 3);
    return;
  }
  const int rows = TextRows();
  // Comes before the test of mouse.inside, so a held thumb can be dragged from outside the box.
  if (scroll_bar_.Drag(mouse, mouse.row - b, rows, MaxTopLine(), top_line_)) {
    Invalidate();
    return;
  }
  if (mouse.action != MouseAction::Press && mouse.action != MouseAction::Drag)
    return;
  if (!mouse.inside)
    return;
  if (ShowsScrollBar() && mouse.col == Bounds().width - b - 1) {
    if (mouse.action == MouseAction::Press)
      ScrollBy(scroll_bar_.Press(mouse.row - b, rows, top_line_, MaxTopLine()));
    // A drag over the bar without the thumb held ends here and does not move the cursor.
    return;
  }
  const int row = mouse.row - TextTop();
  const int col = mouse.col - b;
  if (row < 0 || col < 0 || row >= std::max(1, multiline_ ? rows : 1) || col >= TextColumns()) {
    return;
  }
  const std::vector<LineSpan>& lines = VisualLines();
  const int line = multiline_ ? top_line_ + row : 0;
  // A click below the last line puts the cursor at the end of the text.
  if (line >= static_cast<int>(lines.size())) {
    cursor_ = text_.size();
  } else {
    cursor_ = OffsetAt(line, left_column_ + col, lines);
  }
  wanted_column_ = -1;
  KeepCursorInView(lines);
  Invalidate();
}

int TextBox::MaxTopLine() const {
  return std::max(0, static_cast<int>(VisualLines().size()) - TextRows());
}

// Returns nothing while the cursor is scrolled out of view, as the wheel can leave it.
std::optional<std::pair<int, int>> TextBox::CursorCell() const {
  const std::vector<LineSpan>& lines = VisualLines();
  const Position pos = PositionOf(cursor_, lines);
  const int row = multiline_ ? pos.line - top_line_ : 0;
  const int col = pos.column - (Wraps() ? 0 : left_column_);
  const int rows = multiline_ ? TextRows() : 1;
  if (row < 0 || row >= rows || col < 0 || col >= std::max(1, TextColumns())) {
    // At the very end of a full line the cursor sits on its last cell.
    if (row >= 0 && row < rows && col == TextColumns() && col > 0) {
      // With 20 columns, a cursor at column 20 is shown in column 19 rather than on the border or
      // bar.
      return std::make_pair(TextTop() + row, Border() + col - 1);
    }
    return std::nullopt;
  }
  return std::make_pair(TextTop() + row, Border() + col);
}

void TextBox::Paint(Canvas& canvas, const PaintContext& context) const {
  const bool colours = context.has_colours;
  const Style style = BaseStyle(context);
  const Rect all{0, 0, canvas.height(), canvas.width()};
  canvas.Fill(all, style);
  const int b = Border();
  if (b)
    canvas.Frame(all, false, context.focused ? Highlighted(style, colours) : style);

  const std::vector<LineSpan>& lines = VisualLines();
  // A single-line box draws nothing when its border leaves no row for text.
  const int rows = multiline_ ? TextRows() : std::min(1, TextRows());
  const int text_row = TextTop();
  const int skip = Wraps() ? 0 : left_column_;
  const Glyph* base = glyphs_.data();
  for (int r = 0; r < rows; ++r) {
    const int line = (multiline_ ? top_line_ : 0) + r;
    if (line >= static_cast<int>(lines.size()))
      break;
    // Kept as indexes, since either lookup may give the end iterator, which cannot be dereferenced
    // to form a pointer.
    const auto first = GlyphAt(lines[line].begin) - glyphs_.begin();
    const auto last = GlyphAt(lines[line].end) - glyphs_.begin();
    canvas.Glyphs(text_row + r, b, base + first, base + last, style, TextColumns(), skip);
  }

  if (ShowsScrollBar() && TextRows() > 0) {
    canvas.VerticalScrollBar(b, canvas.width() - b - 1, TextRows(),
                             ScrollBar::ThumbRow(TextRows(), top_line_, MaxTopLine()), style);
  }
}

}  // namespace toolkit
