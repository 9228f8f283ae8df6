// Drawing into the cell buffer through a window onto it: coordinates are
// relative to an origin, and nothing lands outside the clip rectangle.
#pragma once

#include <string_view>

#include "toolkit/backend.h"
#include "toolkit/geometry.h"
#include "toolkit/text_layout.h"
#include "toolkit/theme.h"

namespace toolkit {

class Canvas {
 public:
  // The whole buffer.
  explicit Canvas(CellBuffer& buffer);
  // The whole buffer, drawn only within the clip (screen cells).
  Canvas(CellBuffer& buffer, const Rect& clip);

  // A canvas for the local rectangle, clipped to this one's clip.
  Canvas Sub(const Rect& local) const;

  int height() const { return area_.height; }
  int width() const { return area_.width; }
  // Nothing drawn would land anywhere.
  bool Empty() const { return clip_.empty(); }

  void Fill(const Rect& local, Style style, char32_t glyph = U' ');
  void Put(int row, int col, char32_t code_point, Style style);
  // Draws the bytes from col, at most max_cells cells (negative: to the
  // clip edge); skip_cells cells of the text are left out first (horizontal
  // scrolling). Returns the cells drawn.
  int Text(int row, int col, std::string_view bytes, Style style, int max_cells = -1,
           int skip_cells = 0);
  // The same for glyphs decoded from a longer text.
  int Glyphs(int row, int col, const Glyph* begin, const Glyph* end, Style style,
             int max_cells = -1, int skip_cells = 0);
  // A caption: its access key drawn in key style.
  int Caption(int row, int col, std::string_view caption, Style style, Style key_style,
              int max_cells = -1);
  void Frame(const Rect& local, bool double_line, Style style);
  // A vertical scroll bar of height rows from (top, col): arrows at both
  // ends and the thumb thumb_offset rows below top, on a shaded track.
  void VerticalScrollBar(int top, int col, int height, int thumb_offset, Style style);

 private:
  Canvas(CellBuffer& buffer, Rect area, Rect clip);
  CellBuffer* buffer_;
  Rect area_;  // in screen cells; local (0, 0) is area_'s top-left
  Rect clip_;  // in screen cells
};

}  // namespace toolkit
