// Rectangles of character cells and the frame of a window: where its caption,
// menu bar and client area lie for each border style.
#pragma once

namespace toolkit {

// A window's rectangle is in screen cells and gives its outer size; a
// control's is relative to its window's client area and includes its border.
struct Rect {
  int top = 0;
  int left = 0;
  int height = 0;
  int width = 0;

  int bottom() const { return top + height; }  // one past the last row
  int right() const { return left + width; }   // one past the last column
  bool empty() const { return height <= 0 || width <= 0; }
  bool Contains(int row, int col) const {
    return row >= top && row < bottom() && col >= left && col < right();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Intersect(const Rect& a, const Rect& b);

enum class BorderStyle {
  None = 0,
  FixedSingle = 1,
  SizableSingle = 2,
  FixedDouble = 3,
  SizableDouble = 4,
};

bool HasFrame(BorderStyle border);
bool IsSizable(BorderStyle border);
bool IsDoubleLine(BorderStyle border);

// Where the parts of a window lie on the screen. Rows that a window lacks
// are -1.
struct FrameLayout {
  Rect outer;
  Rect client;
  int caption_row = -1;  // the top frame row
  int menu_row = -1;     // the menu bar row, below the caption
  int bottom_row = -1;   // the bottom frame row
};

FrameLayout LayoutFrame(const Rect& outer, BorderStyle border, bool has_menu_bar);

}  // namespace toolkit
