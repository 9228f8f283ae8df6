// Moving and sizing a window: by the keyboard after Move or Size (arrows,
// Enter keeps, Esc goes back), or by dragging the title bar or the
// lower-right corner of a sizable window.
#include <algorithm>

#include "toolkit/application_state.h"

namespace toolkit {

Rect ClampWindowRect(const Form& form, Rect rect, Size screen, bool size) {
  const bool frame = HasFrame(form.Border());
  const int min_height = (frame ? 2 : 0) + (form.MenuBar().empty() ? 0 : 1) + 1;
  const int min_width = frame ? 12 : 1;
  if (size) {
    // The lower-right corner stops at the screen's edge, where the mouse
    // can still take hold of it.
    const int max_height = std::max(min_height, screen.rows - rect.top);
    const int max_width = std::max(min_width, screen.cols - rect.left);
    rect.height = std::clamp(rect.height, min_height, max_height);
    rect.width = std::clamp(rect.width, min_width, max_width);
  } else {
    // The title row stays on the screen, and two columns of the window.
    rect.top = std::clamp(rect.top, 0, std::max(0, screen.rows - 1));
    rect.left = std::clamp(rect.left, 2 - rect.width, std::max(2 - rect.width, screen.cols - 2));
  }
  return rect;
}

void MoveSizeMode::StartKeyboard(Application& app, Form& form, bool size) {
  kind_ = size ? Kind::KeyboardSize : Kind::KeyboardMove;
  form_ = &form;
  original_ = form.NormalBounds();
  grab_row_ = 0;
  grab_col_ = 0;
  app.PaintLater();
}

void MoveSizeMode::StartDrag(Application& app, Form& form, bool size, int row, int col) {
  const Rect bounds = form.NormalBounds();
  kind_ = size ? Kind::DragSize : Kind::DragMove;
  form_ = &form;
  original_ = bounds;
  grab_row_ = row - bounds.top;
  grab_col_ = col - bounds.left;
  app.PaintLater();
}

void MoveSizeMode::Stop(Application& app) {
  kind_ = Kind::None;
  form_ = nullptr;
  app.PaintLater();
}

void MoveSizeMode::LetGo(const Form& form) {
  if (form_ == &form) {
    kind_ = Kind::None;
    form_ = nullptr;
  }
}

bool MoveSizeMode::HandleKey(Application& app, const KeyEvent& key) {
  if (ByDrag())
    return true;  // keys wait until the drag is done
  if (!ByKeyboard())
    return false;
  Form& form = *form_;
  const bool size = kind_ == Kind::KeyboardSize;
  Rect rect = form.NormalBounds();
  int dr = 0;
  int dc = 0;
  switch (key.key) {
    case Key::Up:
      dr = -1;
      break;
    case Key::Down:
      dr = 1;
      break;
    case Key::Left:
      dc = -1;
      break;
    case Key::Right:
      dc = 1;
      break;
    case Key::Enter:
      Stop(app);
      return true;
    case Key::Escape:
      form.SetBounds(original_);
      Stop(app);
      return true;
    default:
      return true;  // other keys wait until the move is done
  }
  if (size) {
    rect.height += dr;
    rect.width += dc;
  } else {
    rect.top += dr;
    rect.left += dc;
  }
  form.SetBounds(ClampWindowRect(form, rect, app.DesktopSize(), size));
  return true;
}

bool MoveSizeMode::HandleMouse(Application& app, const MouseEvent& mouse, bool /*double_click*/) {
  if (ByDrag()) {
    if (mouse.action == MouseAction::Drag) {
      Form& form = *form_;
      Rect rect = form.NormalBounds();
      const bool size = kind_ == Kind::DragSize;
      if (size) {
        rect.height = mouse.row - rect.top + 1;
        rect.width = mouse.col - rect.left + 1;
      } else {
        rect.top = mouse.row - grab_row_;
        rect.left = mouse.col - grab_col_;
      }
      form.SetBounds(ClampWindowRect(form, rect, app.DesktopSize(), size));
    }
    if (mouse.action == MouseAction::Release)
      Stop(app);
    return true;  // the drag holds the mouse until the release
  }
  if (ByKeyboard() && (mouse.action != MouseAction::Drag && mouse.action != MouseAction::Release)) {
    Stop(app);  // a click (or the wheel) ends a move or size by the keyboard, kept
    return true;
  }
  return false;
}

}  // namespace toolkit
