// Where input goes. Keys: a move or size in progress, then an open menu,
// then the window keys, the menu bar and access keys, then the focused
// control, then the window's own keys (Tab, Shift+Tab). Mouse: a pressed
// button stays with what it was pressed on until release; a modal window
// drops input meant for any other window.
#include <algorithm>

#include "toolkit/application_state.h"

namespace toolkit {

namespace {

// The list is walked from its end, so where windows overlap the later one in Windows() wins.
// Bounds() depends on the state: a minimized window is hit just on its one-row strip.
Form* WindowAt(Application& app, int row, int col) {
  const std::vector<Form*> windows = app.Windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->Visible() && (*it)->Bounds().Contains(row, col))
      return *it;
  }
  return nullptr;
}

// With the client area at row 6, column 11, a control at 2, 3 lands at row 8, column 14.
Rect ScreenRectOf(const Form& form, const Control& control) {
  const Rect client = form.Layout().client;
  const Rect& b = control.Bounds();
  return Rect{client.top + b.top, client.left + b.left, b.height, b.width};
}

// Tests the client area first, so a part of a control that reaches past it can't be hit. A
// disabled control is still returned: it shields what lies under it, and the callers check
// Enabled().
Control* ControlAt(const Form& form, int row, int col) {
  if (!form.Layout().client.Contains(row, col))
    return nullptr;
  const auto& controls = form.Controls();
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    if ((*it)->Visible() && ScreenRectOf(form, **it).Contains(row, col))
      return it->get();
  }
  return nullptr;
}

// The position is made relative to the control's own corner and isn't clamped: during a held drag,
// a mouse one row above the control gives row -1 with inside false.
void Deliver(const Form& form, Control& control, const MouseEvent& mouse, bool double_click) {
  const Rect area = ScreenRectOf(form, control);
  ControlMouse local;
  local.action = mouse.action;
  local.row = mouse.row - area.top;
  local.col = mouse.col - area.left;
  local.inside =
      area.Contains(mouse.row, mouse.col) && form.Layout().client.Contains(mouse.row, mouse.col);
  local.double_click = double_click;
  control.HandleMouse(local);
}

bool AltLetter(const KeyEvent& key) {
  return key.key == Key::Char && key.alt && !key.ctrl;
}

bool FormKeys(Application& app, Form& form, const KeyEvent& key) {
  if (AltLetter(key)) {
    const auto& titles = form.MenuBar();
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
      if (SameAccessKey(titles[i]->AccessKey(), key.ch)) {
        OpenMenuBar(app, form, i);
        return true;
      }
    }
    // Menu titles were tried first, so a title wins over a control with the same access key.
    for (const auto& control : form.Controls()) {
      if (control->Visible() && control->Enabled() && SameAccessKey(control->AccessKey(), key.ch)) {
        control->SetFocus();
        control->AccessKeyPressed();
        return true;
      }
    }
    // An Alt character that matches nothing is used up here, so it does not go on to the focused
    // control.
    return true;
  }
  if (key.key == Key::F10 && !key.alt && !key.ctrl && !key.shift) {
    if (!form.MenuBar().empty())
      OpenMenuBar(app, form, 0);
    return true;
  }
  return false;
}

}  // namespace

void RouteKey(Application& app, const KeyEvent& key) {
  Application::State& s = app.state();
  if (s.move.ByKeyboard()) {
    MoveSizeKey(app, key);
    return;
  }
  // Keys are dropped while a drag is under way; the mouse release ends it.
  if (s.move.ByDrag())
    return;
  if (s.menu.kind != OpenMenu::Kind::None) {
    MenuKey(app, key);
    return;
  }
  Form* form = app.ActiveWindow();
  if (!form)
    return;

  // Has to come before FormKeys, which uses up every Alt character typed without Ctrl, the space
  // included.
  if (key.key == Key::Char && key.alt && key.ch == U' ') {
    OpenWindowMenu(app, *form);
    return;
  }
  if (const auto command = WindowKeyCommand(key)) {
    // Windows without a control box have no window menu, and no window keys.
    if (form->ControlBox())
      RunWindowCommand(app, *form, *command);
    return;
  }
  if (form->State() == WindowState::Minimized) {
    if (key.key == Key::Enter)
      RunWindowCommand(app, *form, WindowCommand::Restore);
    return;
  }
  if (FormKeys(app, *form, key))
    return;

  // Looked up after FormKeys and asked again whether it can take the focus: one that cannot is
  // passed over, and Tab still leads away from it.
  Control* focused = form->FocusedControl();
  if (focused && focused->CanTakeFocus() && focused->HandleKey(key))
    return;

  if (key.key == Key::Tab || key.key == Key::BackTab) {
    form->FocusNext(key.key == Key::BackTab || key.shift);
  }
}

void RouteMouse(Application& app, const MouseEvent& mouse) {
  Application::State& s = app.state();
  bool double_click = false;
  if (mouse.action == MouseAction::Press) {
    // A second left press on the same cell soon after the first; a third
    // starts afresh, and so does a press of another button between them.
    double_click = !s.last_press_was_double && mouse.button == MouseButton::Left &&
                   s.last_press_button == MouseButton::Left && mouse.row == s.last_press_row &&
                   mouse.col == s.last_press_col &&
                   mouse.time_ms - s.last_press_ms <= kDoubleClickMs;
    // Stored after the comparison and before any branch below can return, so presses that a drag
    // or an open menu uses up count too.
    s.last_press_button = mouse.button;
    s.last_press_ms = mouse.time_ms;
    s.last_press_row = mouse.row;
    s.last_press_col = mouse.col;
    s.last_press_was_double = double_click;
  }

  if (s.move.ByDrag()) {
    if (mouse.action == MouseAction::Drag)
      DragTo(app, mouse.row, mouse.col);
    if (mouse.action == MouseAction::Release)
      EndDrag(app);
    return;
  }
  if (s.capture.menu) {
    if (mouse.action == MouseAction::Drag)
      MenuDrag(app, mouse);
    if (mouse.action == MouseAction::Release)
      MenuRelease(app, mouse);
    return;
  }
  if (s.capture.control) {
    if (mouse.action == MouseAction::Drag || mouse.action == MouseAction::Release) {
      Form* form = s.capture.form;
      Control* control = s.capture.control;
      // Cleared before the control sees the release, so its handler starts with nothing held; the
      // two locals keep the target for the call.
      if (mouse.action == MouseAction::Release)
        s.capture = MouseCapture{};
      Deliver(*form, *control, mouse, false);
      return;
    }
    s.capture = MouseCapture{};  // a press without the release before it
  }
  if (mouse.action == MouseAction::Release || mouse.action == MouseAction::Drag)
    return;
  if (s.move.ByKeyboard()) {
    s.move = MoveSize{};  // a click ends a move or size by the keyboard, kept
    app.Invalidate();
    return;
  }
  if (s.menu.kind != OpenMenu::Kind::None) {
    if (mouse.action == MouseAction::Press)
      MenuPress(app, mouse);
    return;
  }

  Form* form = WindowAt(app, mouse.row, mouse.col);
  if (!form)
    return;
  // Checked before any activation, so a click on a window outside the modal one doesn't bring it
  // forward.
  if (Form* modal = app.ModalWindow(); modal && form != modal)
    return;

  if (mouse.action == MouseAction::WheelUp || mouse.action == MouseAction::WheelDown) {
    if (Control* control = ControlAt(*form, mouse.row, mouse.col); control && control->Enabled()) {
      Deliver(*form, *control, mouse, false);
    }
    return;
  }
  if (mouse.action != MouseAction::Press || mouse.button != MouseButton::Left)
    return;

  // Activation comes first, so one press both activates a window and works the button or control
  // it lands on.
  if (form != app.ActiveWindow())
    app.Activate(*form);
  if (form->State() == WindowState::Minimized) {
    // A double click restores it; its window menu is Alt+Space away.
    if (double_click)
      RunWindowCommand(app, *form, WindowCommand::Restore);
    return;
  }
  const FrameLayout layout = form->Layout();
  if (mouse.row == layout.caption_row) {
    const TitleButtons buttons = TitleButtonsOf(*form);
    // A button is three cells wide: one at column 10 takes columns 10 to 12. A negative column
    // matches nothing.
    auto on = [&](int col) { return col >= 0 && mouse.col >= col && mouse.col < col + 3; };
    if (on(buttons.control_box)) {
      OpenWindowMenu(app, *form);
      s.capture.menu = true;
    } else if (on(buttons.minimize)) {
      RunWindowCommand(app, *form, WindowCommand::Minimize);
    } else if (on(buttons.maximize)) {
      RunWindowCommand(app, *form,
                       form->State() == WindowState::Maximized ? WindowCommand::Restore
                                                               : WindowCommand::Maximize);
    } else if (form->State() == WindowState::Normal) {
      StartDrag(app, *form, false, mouse.row, mouse.col);
    }
    return;
  }
  const Rect outer = layout.outer;
  // bottom() and right() lie one past the end, hence the -1: a window of 10 rows and 40 columns at
  // 0, 0 is sized from row 9, column 39.
  if (form->Sizable() && form->State() == WindowState::Normal && mouse.row == outer.bottom() - 1 &&
      mouse.col == outer.right() - 1) {
    StartDrag(app, *form, true, mouse.row, mouse.col);
    return;
  }
  if (mouse.row == layout.menu_row) {
    const std::vector<MenuTitle> titles = MenuTitles(*form);
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
      if (mouse.col >= titles[i].col && mouse.col < titles[i].col + titles[i].width) {
        OpenMenuBar(app, *form, i);
        // The hold is taken if a menu did open; without one it would send the mouse to the menu
        // branch above with no menu to use it.
        if (s.menu.kind != OpenMenu::Kind::None)
          s.capture.menu = true;
        return;
      }
    }
    return;
  }
  Control* control = ControlAt(*form, mouse.row, mouse.col);
  if (!control || !control->Enabled())
    return;
  if (control->CanTakeFocus())
    form->FocusControl(control);
  // Set before Deliver: set afterwards, it would overwrite a change that the control's handler
  // makes to the capture.
  s.capture = MouseCapture{form, control, false};
  Deliver(*form, *control, mouse, double_click);
}

}  // namespace toolkit
