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
    rect.height = std::max(rect.height, min_height);
    rect.width = std::max(rect.width, min_width);
  } else {
    // The title row stays on the screen, and two columns of the window.
    rect.top = std::clamp(rect.top, 0, std::max(0, screen.rows - 1));
    rect.left = std::clamp(rect.left, 2 - rect.width, std::max(2 - rect.width, screen.cols - 2));
  }
  return rect;
}

void StartKeyboardMoveSize(Application& app, Form& form, bool size) {
  MoveSize& move = app.state().move;
  move = MoveSize{size ? MoveSize::Kind::KeyboardSize : MoveSize::Kind::KeyboardMove, &form,
                  form.NormalBounds(), 0, 0};
  app.Invalidate();
}

bool MoveSizeKey(Application& app, const KeyEvent& key) {
  MoveSize& move = app.state().move;
  if (!move.ByKeyboard())
    return false;
  Form& form = *move.form;
  const bool size = move.kind == MoveSize::Kind::KeyboardSize;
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
      move = MoveSize{};
      app.Invalidate();
      return true;
    case Key::Escape:
      form.SetBounds(move.original);
      move = MoveSize{};
      app.Invalidate();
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
  form.SetBounds(ClampWindowRect(form, rect, app.ScreenSize(), size));
  return true;
}

void StartDrag(Application& app, Form& form, bool size, int row, int col) {
  const Rect bounds = form.NormalBounds();
  app.state().move = MoveSize{size ? MoveSize::Kind::DragSize : MoveSize::Kind::DragMove, &form,
                              bounds, row - bounds.top, col - bounds.left};
  app.Invalidate();
}

void DragTo(Application& app, int row, int col) {
  MoveSize& move = app.state().move;
  if (!move.ByDrag())
    return;
  Form& form = *move.form;
  Rect rect = form.NormalBounds();
  const bool size = move.kind == MoveSize::Kind::DragSize;
  if (size) {
    rect.height = row - rect.top + 1;
    rect.width = col - rect.left + 1;
  } else {
    rect.top = row - move.grab_row;
    rect.left = col - move.grab_col;
  }
  form.SetBounds(ClampWindowRect(form, rect, app.ScreenSize(), size));
}

void EndDrag(Application& app) {
  app.state().move = MoveSize{};
  app.Invalidate();
}

}  // namespace toolkit
