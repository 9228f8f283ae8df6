// Where input goes: an ordered set of input modes. Each key and each mouse
// event is offered to the modes in turn until one answers that it handled
// it; a mode owns its own state, and another mode changes it only through
// the methods below. Adding a key means changing the one mode it belongs to.
//
// The order, and why:
//   1. EndKeyMode         Ctrl+C ends the program from anywhere, whatever
//                         else is going on
//   2. MouseCaptureMode   a pressed button stays with the control it was
//                         pressed on until the release
//   3. MenuMode           an open pull-down takes every key and the mouse
//   4. MoveSizeMode       a move or size in progress takes every key
//   5. StatusLineMode     a press on a key the status line names for a menu
//                         presses that key
//   6. WindowMode         the window keys, the menu bar and access keys of
//                         the active window; presses on a window's frame
//   7. FormKeysMode       the window's own keys (Form::OnKey), before its
//                         controls see them
//   8. FocusedControlMode keys to the focused control; presses and the wheel
//                         to the control under the mouse
//   9. TabKeysMode        Tab and Shift+Tab, when the control left them
#pragma once

#include <array>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/double_click.h"
#include "toolkit/geometry.h"
#include "toolkit/popup_menu.h"

namespace toolkit {

class Application;
class Control;
class Form;

class InputMode {
 public:
  virtual ~InputMode() = default;
  // True when the mode took the event; false offers it to the next mode.
  virtual bool HandleKey(Application& app, const KeyEvent& key) = 0;
  // double_click: this press completes a double click.
  virtual bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) = 0;
  // The window is hidden or going away: the mode lets go of it.
  virtual void LetGo(const Form& /*form*/) {}
};

// Ctrl+C is the end statement, as File, Exit is in a program's windows: the
// key people try first to leave, which the terminal delivers as a key.
// Ctrl+Z, which the terminal delivers as a key too while the windows have
// it, suspends the program as the terminal's own suspend key would.
class EndKeyMode : public InputMode {
 public:
  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& /*app*/, const MouseEvent& /*mouse*/,
                   bool /*double_click*/) override {
    return false;
  }
};

// A control that took a left press gets the drags and the release too,
// wherever they land.
class MouseCaptureMode : public InputMode {
 public:
  void Hold(Form& form, Control& control);
  bool Holds(const Control& control) const { return control_ == &control; }

  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
  void LetGo(const Form& form) override;

 private:
  Form* form_ = nullptr;
  Control* control_ = nullptr;
};

// The open pull-down: a menu of the menu bar or the window menu. Arrows
// move, Enter or an item's key chooses, Esc, F9 or F10 closes; Left and Right
// go to the next title. A press that opened it holds the mouse until the
// release, so that press, drag and release choose an item.
class MenuMode : public InputMode {
 public:
  // The window's menu bar title; a title without items runs its Click
  // procedure instead. by_mouse: the press opening it holds the mouse.
  void OpenBar(Application& app, Form& form, int title, bool by_mouse);
  // The window menu of a window with a control box.
  void OpenWindowMenu(Application& app, Form& form, bool by_mouse);
  void Close(Application& app);

  bool IsOpen() const { return kind_ != Kind::None; }
  bool IsWindowMenu() const { return kind_ == Kind::WindowMenu; }
  // The menu bar title of the window whose menu is open, or -1.
  int OpenTitleOf(const Form& form) const;
  const PopupMenu& Popup() const { return popup_; }

  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
  void LetGo(const Form& form) override;

 private:
  enum class Kind { None, MenuBar, WindowMenu };

  void Reset();
  void Choose(Application& app, int entry);
  void Press(Application& app, const MouseEvent& mouse);

  Kind kind_ = Kind::None;
  Form* form_ = nullptr;
  int title_ = -1;  // the menu bar title
  PopupMenu popup_;
  bool held_ = false;  // the mouse button pressed on the menu is still down
};

// Moving or sizing a window: by the keyboard after Move or Size (arrows,
// Enter keeps, Esc goes back; a click keeps too), or by dragging the title
// bar or the lower-right corner of a sizable window.
class MoveSizeMode : public InputMode {
 public:
  void StartKeyboard(Application& app, Form& form, bool size);
  void StartDrag(Application& app, Form& form, bool size, int row, int col);
  bool Active() const { return kind_ != Kind::None; }
  bool Moves(const Form& form) const { return Active() && form_ == &form; }
  bool Sizes() const { return kind_ == Kind::KeyboardSize || kind_ == Kind::DragSize; }
  bool Dragging() const { return ByDrag(); }

  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
  void LetGo(const Form& form) override;

 private:
  enum class Kind { None, KeyboardMove, KeyboardSize, DragMove, DragSize };

  bool ByKeyboard() const { return kind_ == Kind::KeyboardMove || kind_ == Kind::KeyboardSize; }
  bool ByDrag() const { return kind_ == Kind::DragMove || kind_ == Kind::DragSize; }
  void Stop(Application& app);

  Kind kind_ = Kind::None;
  Form* form_ = nullptr;
  Rect original_;     // to go back to on Esc
  int grab_row_ = 0;  // the drag's cell relative to the window's top-left
  int grab_col_ = 0;
};

// A left press on the status line's "F9 Menu" or "Alt+F File" presses that
// key: the menus by mouse wherever the menu bar is out of sight, and a way
// to them named on the screen.
class StatusLineMode : public InputMode {
 public:
  bool HandleKey(Application& /*app*/, const KeyEvent& /*key*/) override { return false; }
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
};

// The active window's own keys: Alt+Space (window menu), Ctrl+F4 to Ctrl+F10
// (window keys, on windows with a control box), Enter on a minimized window,
// F9, F10 and Alt with a title's access key (menu bar), Alt with a control's
// access key. With the mouse: a click activates the window under it, and
// presses on its frame act (control box, minimize and maximize buttons, a
// title-bar or corner drag, a menu bar title, a double click on an icon).
// A modal window drops what is meant for another window.
class WindowMode : public InputMode {
 public:
  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
};

// The active window's own key hook, asked before the focused control: a
// window can give keys a meaning whatever control has the focus.
class FormKeysMode : public InputMode {
 public:
  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& /*app*/, const MouseEvent& /*mouse*/,
                   bool /*double_click*/) override {
    return false;
  }
};

// The focused control takes the keys it knows; a left press on an enabled
// control focuses it and holds the mouse for it; the wheel goes to the
// control under the mouse.
class FocusedControlMode : public InputMode {
 public:
  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
};

// Tab and Shift+Tab move the focus over the visible, enabled tab stops.
class TabKeysMode : public InputMode {
 public:
  bool HandleKey(Application& app, const KeyEvent& key) override;
  bool HandleMouse(Application& app, const MouseEvent& mouse, bool double_click) override;
};

struct InputModes {
  EndKeyMode end;
  MouseCaptureMode capture;
  MenuMode menu;
  MoveSizeMode move_size;
  StatusLineMode status_line;
  WindowMode window;
  FormKeysMode form_keys;
  FocusedControlMode focused;
  TabKeysMode tab;
  DoubleClick double_click;

  // The modes in the order they are asked.
  std::array<InputMode*, 9> InOrder();
  void RouteKey(Application& app, const KeyEvent& key);
  void RouteMouse(Application& app, const MouseEvent& mouse);
  void LetGo(const Form& form);
};

// The menu bar's titles of a window, by screen column of their first cell.
struct MenuTitle {
  int col = 0;
  int width = 0;
};
std::vector<MenuTitle> MenuTitles(const Form& form);
// The title at that screen cell, or -1.
int MenuTitleAt(const Form& form, int row, int col);

}  // namespace toolkit
