// The vertical scroll bar that a file list box and a multi-line text box
// share: where its thumb stands, what a press on it scrolls, and the thumb
// taken hold of by a press and dragged until the release. The control keeps
// its view (the top row shown, and how far down it may go) and says which
// row of the bar the mouse is on; the bar is drawn by Canvas.
#pragma once

#include "toolkit/control.h"

namespace toolkit {

class ScrollBar {
 public:
  // The thumb's row on a bar `height` rows tall (arrows included), for a
  // view scrolled to `top` of at most `max_top`.
  static int ThumbRow(int height, int top, int max_top);

  // A press on row `row` of the bar: the rows to scroll by. An arrow
  // scrolls one, the track above or below the thumb a page of `height`
  // rows, the thumb none: the press takes hold of it instead.
  int Press(int row, int height, int top, int max_top);

  // While the thumb is held, a drag to row `row` of the bar, wherever the
  // mouse is, sets `top` to the same share of the view as the row is of the
  // track (its ends the view's ends): true. Any other event lets the thumb
  // go and is the control's to handle as usual: false.
  bool Drag(const ControlMouse& mouse, int row, int height, int max_top, int& top);

 private:
  bool held_ = false;
};

}  // namespace toolkit
