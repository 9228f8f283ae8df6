/*
 * Compares each press with the one before it, then stores it for the next comparison.
 */
#include "toolkit/double_click.h"

namespace toolkit {

bool DoubleClick::Press(const MouseEvent& mouse) {
  if (mouse.action != MouseAction::Press)
    return false;
  // Left presses at 1000, 1400 and 1700 ms on one cell give false, true, false.
  const bool completes = !was_double_ && mouse.button == MouseButton::Left &&
                         button_ == MouseButton::Left && mouse.row == row_ && mouse.col == col_ &&
                         mouse.time_ms - time_ms_ <= kDoubleClickMs;
  button_ = mouse.button;
  time_ms_ = mouse.time_ms;
  row_ = mouse.row;
  col_ = mouse.col;
  was_double_ = completes;
  return completes;
}

}  // namespace toolkit
