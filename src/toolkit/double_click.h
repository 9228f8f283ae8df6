// Telling a double click from two clicks, from the presses' timestamps.
#pragma once

#include <cstdint>

#include "toolkit/backend.h"

namespace toolkit {

inline constexpr std::int64_t kDoubleClickMs = 500;

// Remembers the last press. A second left press on the same cell within
// kDoubleClickMs of the first completes a double click; a third starts
// afresh, and so does a press of another button between them.
class DoubleClick {
 public:
  // Takes every press (of any button) in order; true when this one
  // completes a double click. Other mouse actions are ignored.
  bool Press(const MouseEvent& mouse);

 private:
  MouseButton button_ = MouseButton::None;
  std::int64_t time_ms_ = -1000000;
  int row_ = -1;
  int col_ = -1;
  bool was_double_ = false;
};

}  // namespace toolkit
