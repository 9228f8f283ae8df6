/*
 * Does plain arithmetic on cell rectangles: their overlap, and the split of a window into frame,
 * menu row and client area.
 */
#include "toolkit/geometry.h"

#include <algorithm>

namespace toolkit {

Rect Intersect(const Rect& a, const Rect& b) {
  const int top = std::max(a.top, b.top);
  const int left = std::max(a.left, b.left);
  const int bottom = std::min(a.bottom(), b.bottom());
  const int right = std::min(a.right(), b.right());
  // Rectangles that merely touch do not overlap: rows 0 to 4 and 5 to 9 give a height of 0.
  if (bottom <= top || right <= left)
    return Rect{top, left, 0, 0};
  return Rect{top, left, bottom - top, right - left};
}

bool HasFrame(BorderStyle border) {
  return border != BorderStyle::None;
}

bool IsSizable(BorderStyle border) {
  return border == BorderStyle::SizableSingle || border == BorderStyle::SizableDouble;
}

bool IsDoubleLine(BorderStyle border) {
  return border == BorderStyle::FixedDouble || border == BorderStyle::SizableDouble;
}

FrameLayout LayoutFrame(const Rect& outer, BorderStyle border, bool has_menu_bar) {
  FrameLayout layout;
  layout.outer = outer;
  Rect client = outer;
  if (HasFrame(border)) {
    layout.caption_row = outer.top;
    layout.bottom_row = outer.bottom() - 1;
    client = Rect{outer.top + 1, outer.left + 1, outer.height - 2, outer.width - 2};
  }
  // A framed window of 10 by 40 at 2, 10 gets menu row 3 and a client area of 7 by 38 at 4, 11.
  if (has_menu_bar) {
    layout.menu_row = client.top;
    client.top += 1;
    client.height -= 1;
  }
  // A framed window one row high would otherwise get a client height of -1.
  client.height = std::max(client.height, 0);
  client.width = std::max(client.width, 0);
  layout.client = client;
  return layout;
}

}  // namespace toolkit
