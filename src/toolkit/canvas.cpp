#include "toolkit/canvas.h"

#include <algorithm>
#include <vector>

#include "text/cp437.h"
#include "toolkit/text_layout.h"

namespace toolkit {

Canvas::Canvas(CellBuffer& buffer)
    : buffer_(&buffer),
      area_{0, 0, buffer.size().rows, buffer.size().cols},
      clip_{0, 0, buffer.size().rows, buffer.size().cols} {}

Canvas::Canvas(CellBuffer& buffer, const Rect& clip)
    : buffer_(&buffer),
      area_{0, 0, buffer.size().rows, buffer.size().cols},
      clip_(Intersect(clip, Rect{0, 0, buffer.size().rows, buffer.size().cols})) {}

Canvas::Canvas(CellBuffer& buffer, Rect area, Rect clip)
    : buffer_(&buffer), area_(area), clip_(clip) {}

Canvas Canvas::Sub(const Rect& local) const {
  const Rect area{area_.top + local.top, area_.left + local.left, local.height, local.width};
  return Canvas(*buffer_, area, Intersect(clip_, area));
}

namespace {

// Writes a cell so that no half of a wide glyph is left behind: the left
// half of a glyph whose right half is overwritten, and the right half of
// one whose left half is overwritten, become blanks.
void SetCell(CellBuffer& buffer, int row, int col, const Cell& cell) {
  Cell& target = buffer.at(row, col);
  if (target.continuation && !cell.continuation && buffer.Contains(row, col - 1)) {
    Cell& left = buffer.at(row, col - 1);
    left.glyph = U' ';
  }
  if (!cell.continuation && buffer.Contains(row, col + 1)) {
    Cell& right = buffer.at(row, col + 1);
    if (right.continuation) {
      right.continuation = false;
      right.glyph = U' ';
    }
  }
  target = cell;
}

Cell CellOf(char32_t glyph, Style style, bool continuation = false) {
  Cell cell{glyph, style.fg, style.bg, style.reverse, continuation};
  cell.underline = style.underline;
  cell.dim = style.dim;
  return cell;
}

// Adds a mark to the cell's glyph; what does not fit is left out, as the
// terminal could not show it either.
void AttachMark(Cell& cell, char32_t mark) {
  for (char32_t& slot : cell.marks) {
    if (slot == 0) {
      slot = mark;
      return;
    }
  }
}

}  // namespace

void Canvas::Put(int row, int col, char32_t code_point, Style style) {
  const int r = area_.top + row;
  const int c = area_.left + col;
  if (!clip_.Contains(r, c))
    return;
  SetCell(*buffer_, r, c, CellOf(::text::DisplayGlyph(code_point), style));
}

void Canvas::Fill(const Rect& local, Style style, char32_t glyph) {
  // One cell, and the clipped rectangle worked out once, for the whole fill.
  const Rect target = Intersect(
      clip_, Rect{area_.top + local.top, area_.left + local.left, local.height, local.width});
  if (target.empty())
    return;
  const Cell cell = CellOf(::text::DisplayGlyph(glyph), style);
  const int cols = buffer_->size().cols;
  for (int row = target.top; row < target.bottom(); ++row) {
    // What SetCell does cell by cell comes down to the ends of the run: the
    // first cell mends a wide glyph cut on its left, the cell after the
    // last loses the right half of one cut there; every cell between is
    // the fill's.
    SetCell(*buffer_, row, target.left, cell);
    Cell* line = &buffer_->at(row, 0);
    for (int col = target.left + 1; col < target.right(); ++col)
      line[col] = cell;
    const int after = target.right();
    if (after > target.left + 1 && after < cols && line[after].continuation) {
      line[after].continuation = false;
      line[after].glyph = U' ';
    }
  }
}

int Canvas::Text(int row, int col, std::string_view bytes, Style style, int max_cells,
                 int skip_cells) {
  const std::vector<Glyph> glyphs = DecodeText(bytes);
  return Glyphs(row, col, glyphs.data(), glyphs.data() + glyphs.size(), style, max_cells,
                skip_cells);
}

int Canvas::Glyphs(int row, int col, const Glyph* begin, const Glyph* end, Style style,
                   int max_cells, int skip_cells) {
  if (max_cells < 0)
    max_cells = area_.width - col;
  int skipped = 0;
  int drawn = 0;
  // The cell that holds the last glyph drawn, which takes the marks after it.
  Cell* base = nullptr;
  for (const Glyph* g = begin; g != end; ++g) {
    if (g->width == 0) {
      if (base != nullptr && IsMark(g->code_point))
        AttachMark(*base, g->code_point);
      continue;
    }
    base = nullptr;
    if (skipped < skip_cells) {
      skipped += g->width;
      // A wide glyph cut by the left edge leaves a blank.
      if (skipped > skip_cells && drawn < max_cells) {
        Put(row, col + drawn, U' ', style);
        ++drawn;
      }
      continue;
    }
    if (drawn + g->width > max_cells) {
      if (drawn < max_cells)
        Put(row, col + drawn, U' ', style), ++drawn;
      break;
    }
    const int r = area_.top + row;
    const int c = area_.left + col + drawn;
    if (g->width == 2) {
      if (clip_.Contains(r, c) && clip_.Contains(r, c + 1)) {
        SetCell(*buffer_, r, c, CellOf(g->code_point, style));
        SetCell(*buffer_, r, c + 1, CellOf(U' ', style, true));
        base = &buffer_->at(r, c);
      } else {
        Put(row, col + drawn, U' ', style);
        Put(row, col + drawn + 1, U' ', style);
      }
    } else {
      Put(row, col + drawn, g->code_point, style);
      if (clip_.Contains(r, c))
        base = &buffer_->at(r, c);
    }
    drawn += g->width;
  }
  return drawn;
}

int Canvas::Caption(int row, int col, std::string_view caption, Style style, Style key_style,
                    int max_cells) {
  const AccessKeyText parsed = ParseAccessKey(caption);
  const std::vector<Glyph> glyphs = DecodeText(parsed.text);
  if (max_cells < 0)
    max_cells = area_.width - col;
  int drawn = 0;
  // One glyph at a time, each with the marks that follow it.
  for (auto g = glyphs.begin(); g != glyphs.end();) {
    auto next = g + 1;
    while (next != glyphs.end() && next->width == 0)
      ++next;
    const bool is_key = g->offset == parsed.key_offset;
    drawn += Glyphs(row, col + drawn, &*g, &*g + (next - g), is_key ? key_style : style,
                    max_cells - drawn, 0);
    if (drawn >= max_cells)
      break;
    g = next;
  }
  return drawn;
}

void Canvas::VerticalScrollBar(int top, int col, int height, int thumb_offset, Style style) {
  for (int r = 0; r < height; ++r)
    Put(top + r, col, U'\u2591', style);
  Put(top, col, U'\u25B2', style);
  if (height > 1)
    Put(top + height - 1, col, U'\u25BC', style);
  if (height > 2)
    Put(top + thumb_offset, col, U'\u2588', style);
}

void Canvas::Frame(const Rect& local, bool double_line, Style style) {
  if (local.height <= 0 || local.width <= 0)
    return;
  const char32_t h = double_line ? U'\u2550' : U'\u2500';
  const char32_t v = double_line ? U'\u2551' : U'\u2502';
  const char32_t tl = double_line ? U'\u2554' : U'\u250C';
  const char32_t tr = double_line ? U'\u2557' : U'\u2510';
  const char32_t bl = double_line ? U'\u255A' : U'\u2514';
  const char32_t br = double_line ? U'\u255D' : U'\u2518';
  const int top = local.top;
  const int bottom = local.bottom() - 1;
  const int left = local.left;
  const int right = local.right() - 1;
  // Only the rows and columns the clip lets through are walked.
  const int first_col = std::max(left + 1, clip_.left - area_.left);
  const int end_col = std::min(right, clip_.right() - area_.left);
  // The two lines as runs, each only where the clip lets its row through.
  if (end_col > first_col) {
    Fill(Rect{top, first_col, 1, end_col - first_col}, style, h);
    if (bottom != top)
      Fill(Rect{bottom, first_col, 1, end_col - first_col}, style, h);
  }
  const int first_row = std::max(top + 1, clip_.top - area_.top);
  const int end_row = std::min(bottom, clip_.bottom() - area_.top);
  for (int row = first_row; row < end_row; ++row) {
    Put(row, left, v, style);
    Put(row, right, v, style);
  }
  Put(top, left, tl, style);
  Put(top, right, tr, style);
  Put(bottom, left, bl, style);
  Put(bottom, right, br, style);
}

}  // namespace toolkit
