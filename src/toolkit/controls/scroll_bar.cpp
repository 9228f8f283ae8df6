#include "toolkit/controls/scroll_bar.h"

#include <algorithm>

namespace toolkit {

int ScrollBar::ThumbRow(int height, int top, int max_top) {
  const int track = height - 2;
  if (track <= 0 || max_top <= 0)
    return 1;
  return 1 + (track - 1) * top / max_top;
}

int ScrollBar::Press(int row, int height, int top, int max_top) {
  const int thumb = ThumbRow(height, top, max_top);
  int rows = 0;
  if (row <= 0)
    rows = -1;
  else if (row >= height - 1)
    rows = 1;
  else if (row != thumb)
    rows = row < thumb ? -height : height;
  held_ = rows == 0;
  return rows;
}

bool ScrollBar::Drag(const ControlMouse& mouse, int row, int height, int max_top, int& top) {
  if (!held_)
    return false;
  if (mouse.action != MouseAction::Drag) {
    // The release, or a press that came without one.
    held_ = false;
    return false;
  }
  const int track = height - 2;
  if (track <= 1 || max_top <= 0) {
    top = 0;
    return true;
  }
  const int step = std::clamp(row, 1, track) - 1;
  // The nearest top to that share of the track; the last row is the end.
  top = (2 * step * max_top + track - 1) / (2 * (track - 1));
  return true;
}

}  // namespace toolkit
