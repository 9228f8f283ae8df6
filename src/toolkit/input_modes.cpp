// The walk over the input modes, and the modes of windows and controls: the
// mouse capture, the window keys and frame, the focused control and Tab.
#include "toolkit/input_modes.h"

#include "toolkit/application_state.h"
#include "toolkit/names.h"

namespace toolkit {

namespace {

Form* WindowAt(Application& app, int row, int col) {
  const std::vector<Form*> windows = app.Windows();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->Visible() && (*it)->Bounds().Contains(row, col))
      return *it;
  }
  return nullptr;
}

// The window a press or the wheel is meant for; none where a modal window
// is shown and the mouse is over another one.
Form* TargetWindow(Application& app, const MouseEvent& mouse) {
  Form* form = WindowAt(app, mouse.row, mouse.col);
  if (Form* modal = app.ModalWindow(); form && modal && form != modal)
    return nullptr;
  return form;
}

Rect ScreenRectOf(const Form& form, const Control& control) {
  const Rect client = form.Layout().client;
  const Rect& b = control.Bounds();
  return Rect{client.top + b.top, client.left + b.left, b.height, b.width};
}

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

bool IsWheel(const MouseEvent& mouse) {
  return mouse.action == MouseAction::WheelUp || mouse.action == MouseAction::WheelDown;
}

bool IsLeftPress(const MouseEvent& mouse) {
  return mouse.action == MouseAction::Press && mouse.button == MouseButton::Left;
}

InputModes& ModesOf(Application& app) {
  return app.state().input;
}

// A terminal that sends Alt as the eighth bit, and cannot be asked to send
// an ESC before the key instead (GNU screen in a stock xterm), gives Alt+f
// as f + 0x80, the character U+00E6, and Alt+Space as U+00A0. Such a
// character is typed text in a text box and stays so there; anywhere else it
// is the Alt key it stands for, as no other control takes it.
std::optional<char32_t> AltKeyOfEighthBit(const KeyEvent& key) {
  if (key.key != Key::Char || key.alt || key.ctrl || key.ch < 0xa0 || key.ch > 0xff)
    return std::nullopt;
  const char32_t seven_bits = key.ch - 0x80;
  const bool letter =
      (seven_bits >= U'a' && seven_bits <= U'z') || (seven_bits >= U'A' && seven_bits <= U'Z');
  if (!letter && seven_bits != U' ')
    return std::nullopt;
  return seven_bits;
}

bool TextIsTyped(Application& app) {
  if (ModesOf(app).menu.IsOpen())
    return false;
  const Form* form = app.ActiveWindow();
  const Control* focused = form ? form->FocusedControl() : nullptr;
  return focused && focused->CanTakeFocus() && focused->TakesText();
}

}  // namespace

// ---- The walk ----

std::array<InputMode*, 9> InputModes::InOrder() {
  return {&end, &capture, &menu, &move_size, &status_line, &window, &form_keys, &focused, &tab};
}

void InputModes::RouteKey(Application& app, const KeyEvent& typed) {
  KeyEvent key = typed;
  if (const std::optional<char32_t> alt_key = AltKeyOfEighthBit(typed);
      alt_key && !TextIsTyped(app)) {
    key.ch = *alt_key;
    key.alt = true;
  }
  for (InputMode* mode : InOrder()) {
    if (mode->HandleKey(app, key))
      return;
  }
}

void InputModes::RouteMouse(Application& app, const MouseEvent& mouse) {
  // Every press counts towards a double click, also one a mode swallows.
  const bool completes_double = double_click.Press(mouse);
  for (InputMode* mode : InOrder()) {
    if (mode->HandleMouse(app, mouse, completes_double))
      return;
  }
}

void InputModes::LetGo(const Form& form) {
  for (InputMode* mode : InOrder())
    mode->LetGo(form);
}

// ---- EndKeyMode ----

bool EndKeyMode::HandleKey(Application& app, const KeyEvent& key) {
  if (key.key != Key::Char || !key.ctrl || key.alt)
    return false;
  const char32_t letter = LowerAscii(key.ch);
  if (letter == U'z') {
    app.backend().Suspend();
    return true;
  }
  if (letter != U'c')
    return false;
  app.End();
}

// ---- MouseCaptureMode ----

void MouseCaptureMode::Hold(Form& form, Control& control) {
  form_ = &form;
  control_ = &control;
}

bool MouseCaptureMode::HandleKey(Application& /*app*/, const KeyEvent& /*key*/) {
  return false;
}

bool MouseCaptureMode::HandleMouse(Application& /*app*/, const MouseEvent& mouse,
                                   bool /*double_click*/) {
  if (!control_)
    return false;
  if (mouse.action == MouseAction::Drag || mouse.action == MouseAction::Release) {
    Form& form = *form_;
    Control& control = *control_;
    if (mouse.action == MouseAction::Release) {
      form_ = nullptr;
      control_ = nullptr;
    }
    Deliver(form, control, mouse, false);
    return true;
  }
  // A press without the release before it: the capture is over, and the
  // press goes where presses go.
  form_ = nullptr;
  control_ = nullptr;
  return false;
}

void MouseCaptureMode::LetGo(const Form& form) {
  if (form_ == &form) {
    form_ = nullptr;
    control_ = nullptr;
  }
}

// ---- StatusLineMode ----

bool StatusLineMode::HandleMouse(Application& app, const MouseEvent& mouse, bool /*double_click*/) {
  if (!IsLeftPress(mouse))
    return false;
  std::optional<KeyEvent> key = StatusLineClick(app, mouse.row, mouse.col);
  if (!key)
    return false;
  key->time_ms = mouse.time_ms;
  ModesOf(app).RouteKey(app, *key);
  return true;
}

// ---- WindowMode ----

bool WindowMode::HandleKey(Application& app, const KeyEvent& key) {
  Form* form = app.ActiveWindow();
  if (!form)
    return false;
  InputModes& modes = ModesOf(app);
  if (key.key == Key::Char && key.alt && key.ch == U' ') {
    modes.menu.OpenWindowMenu(app, *form, false);
    return true;
  }
  if (const auto command = WindowKeyCommand(key)) {
    // Windows without a control box have no window menu, and no window keys.
    if (form->ControlBox())
      RunWindowCommand(app, *form, *command);
    return true;
  }
  if (form->State() == WindowState::Minimized) {
    if (key.key == Key::Enter)
      RunWindowCommand(app, *form, WindowCommand::Restore);
    return true;  // an icon has no controls to take the keys
  }
  if (key.key == Key::Char && key.alt && !key.ctrl) {
    const auto& titles = form->MenuBar();
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
      if (SameAccessKey(titles[i]->AccessKey(), key.ch)) {
        modes.menu.OpenBar(app, *form, i, false);
        return true;
      }
    }
    for (const auto& control : form->Controls()) {
      if (control->Visible() && control->Enabled() && SameAccessKey(control->AccessKey(), key.ch)) {
        control->SetFocus();
        control->AccessKeyPressed();
        return true;
      }
    }
    return true;  // Alt with a letter nothing answers to does nothing
  }
  if ((key.key == Key::F9 || key.key == Key::F10) && !key.alt && !key.ctrl && !key.shift) {
    if (!form->MenuBar().empty())
      modes.menu.OpenBar(app, *form, 0, false);
    return true;
  }
  return false;
}

bool WindowMode::HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) {
  if (mouse.action == MouseAction::Drag || mouse.action == MouseAction::Release)
    return false;  // nothing holds the mouse: they go nowhere
  Form* form = TargetWindow(app, mouse);
  if (!form)
    return true;
  if (IsWheel(mouse))
    return false;  // for the control under the mouse
  if (!IsLeftPress(mouse))
    return true;

  if (form != app.ActiveWindow())
    app.Activate(*form);
  InputModes& modes = ModesOf(app);
  if (form->State() == WindowState::Minimized) {
    // A double click restores it; its window menu is Alt+Space away.
    if (double_click)
      RunWindowCommand(app, *form, WindowCommand::Restore);
    return true;
  }
  const FrameLayout layout = form->Layout();
  if (mouse.row == layout.caption_row) {
    const TitleButtons buttons = TitleButtonsOf(*form);
    auto on = [&](int col) { return col >= 0 && mouse.col >= col && mouse.col < col + 3; };
    if (on(buttons.control_box)) {
      modes.menu.OpenWindowMenu(app, *form, true);
    } else if (on(buttons.minimize)) {
      RunWindowCommand(app, *form, WindowCommand::Minimize);
    } else if (on(buttons.maximize)) {
      RunWindowCommand(app, *form,
                       form->State() == WindowState::Maximized ? WindowCommand::Restore
                                                               : WindowCommand::Maximize);
    } else if (form->State() == WindowState::Normal) {
      modes.move_size.StartDrag(app, *form, false, mouse.row, mouse.col);
    }
    return true;
  }
  const Rect outer = layout.outer;
  if (form->Sizable() && form->State() == WindowState::Normal && mouse.row == outer.bottom() - 1 &&
      mouse.col == outer.right() - 1) {
    modes.move_size.StartDrag(app, *form, true, mouse.row, mouse.col);
    return true;
  }
  if (mouse.row == layout.menu_row) {
    if (const int title = MenuTitleAt(*form, mouse.row, mouse.col); title >= 0)
      modes.menu.OpenBar(app, *form, title, true);
    return true;
  }
  return false;  // a press in the client area: for the control under it
}

// ---- FormKeysMode ----

bool FormKeysMode::HandleKey(Application& app, const KeyEvent& key) {
  Form* form = app.ActiveWindow();
  return form && form->State() != WindowState::Minimized && form->OnKey && form->OnKey(key);
}

// ---- FocusedControlMode ----

bool FocusedControlMode::HandleKey(Application& app, const KeyEvent& key) {
  Form* form = app.ActiveWindow();
  if (!form)
    return false;
  Control* focused = form->FocusedControl();
  return focused && focused->CanTakeFocus() && focused->HandleKey(key);
}

bool FocusedControlMode::HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) {
  if (!IsWheel(mouse) && !IsLeftPress(mouse))
    return false;
  Form* form = TargetWindow(app, mouse);
  if (!form)
    return true;
  Control* control = ControlAt(*form, mouse.row, mouse.col);
  if (!control || !control->Enabled())
    return true;
  if (IsWheel(mouse)) {
    Deliver(*form, *control, mouse, false);
    return true;
  }
  if (control->CanTakeFocus())
    form->FocusControl(control);
  ModesOf(app).capture.Hold(*form, *control);
  Deliver(*form, *control, mouse, double_click);
  return true;
}

// ---- TabKeysMode ----

bool TabKeysMode::HandleKey(Application& app, const KeyEvent& key) {
  Form* form = app.ActiveWindow();
  if (!form || (key.key != Key::Tab && key.key != Key::BackTab))
    return false;
  form->FocusNext(key.key == Key::BackTab || key.shift);
  return true;
}

bool TabKeysMode::HandleMouse(Application& /*app*/, const MouseEvent& /*mouse*/,
                              bool /*double_click*/) {
  return false;
}

}  // namespace toolkit
