// A window (form): built from its layout table, it owns its controls and
// menus; a class derived from it holds the event procedures. Load, Show,
// ShowModal, Hide and Unload have the meaning the program relies on; see
// Application for loading by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/form_table.h"
#include "toolkit/geometry.h"
#include "toolkit/key_hint.h"
#include "toolkit/menu_item.h"

namespace toolkit {

class Application;

enum class WindowState { Normal, Minimized, Maximized };

class Form {
 public:
  // Builds the controls and menus from the table; the window starts hidden.
  Form(Application& app, const FormTable& table);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // The Load event procedure: runs once per load, after construction.
  virtual void Form_Load() {}

  Application& app() const { return *app_; }
  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);  // painted at once

  // Modeless: loads the window if this instance was unloaded (a fresh
  // instance then shows), makes it visible and active, returns at once.
  void Show();
  // Modal: as Show, then runs events until the window is hidden or unloaded;
  // meanwhile only this window takes input.
  void ShowModal();
  void Hide();
  // Hides the window and destroys it with its controls once the running
  // event procedure has returned; ends a ShowModal that waits for it.
  void Unload();
  bool Visible() const { return visible_; }
  bool Loaded() const { return loaded_; }

  // A control by name, without regard to case; on an unloaded instance the
  // window is loaded again (implicit load) and its fresh control returned.
  template <class T = Control>
  T& Get(std::string_view control_name) {
    return ControlAs<T>(ControlNamed(control_name), control_name);
  }
  Control& ControlNamed(std::string_view control_name);
  Control* FindControl(std::string_view control_name) const;  // nullptr when absent

  MenuItem& Menu(std::string_view menu_name);  // throws std::logic_error when absent

  // What Close (window menu, Ctrl+F4) does; empty: Unload().
  std::function<void()> OnClose;
  void Close();

  // The window's own keys, asked after the window keys and before the
  // focused control; true: taken. The keys it takes, named for the status
  // line, go into KeyHints.
  std::function<bool(const KeyEvent&)> OnKey;
  void SetKeyHints(std::vector<KeyHint> hints) { key_hints_ = std::move(hints); }
  const std::vector<KeyHint>& KeyHints() const { return key_hints_; }

  // ---- Window geometry and state ----
  Rect Bounds() const;  // outer rectangle as shown (maximized: the desktop)
  Rect NormalBounds() const { return rect_; }
  void SetBounds(const Rect& outer);  // moves and sizes (normal state)
  WindowState State() const { return state_; }
  void SetState(WindowState state);
  FrameLayout Layout() const;
  BorderStyle Border() const { return border_; }
  bool ControlBox() const { return control_box_; }
  bool MinButton() const { return min_button_; }
  bool MaxButton() const { return max_button_; }
  bool Sizable() const { return IsSizable(border_); }
  Colour fg() const { return fg_; }
  Colour bg() const { return bg_; }
  // A minimized window shows as a one-row strip on the desktop's bottom row.
  static constexpr int kIconWidth = 16;
  int IconLeft() const { return icon_left_; }

  // ---- Controls, menus and focus ----
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }
  const std::vector<std::unique_ptr<MenuItem>>& MenuBar() const { return menus_; }
  Control* FocusedControl() const { return focused_; }
  // Unique to this window among all made in the process.
  std::uint64_t Serial() const { return serial_; }
  void FocusControl(Control* control);  // nullptr: none
  // Moves the focus to the next (previous) visible, enabled tab stop.
  void FocusNext(bool backwards);
  // The controls in tab order.
  std::vector<Control*> TabOrder() const;
  // Keeps the focus on a control that can take it.
  void RepairFocus();

  // ---- For the application ----
  void MarkUnloaded() {
    loaded_ = false;
    visible_ = false;
  }
  void SetVisibleFlag(bool visible) { visible_ = visible; }
  // A change that shows at once while the window is shown; else it is
  // painted with the rest.
  void PaintNowIfShown();

 private:
  Application* app_;
  std::string name_;
  std::string caption_;
  Rect rect_;
  BorderStyle border_;
  bool control_box_;
  bool min_button_;
  bool max_button_;
  Colour fg_;
  Colour bg_;
  WindowState state_ = WindowState::Normal;
  int icon_left_ = 0;
  bool visible_ = false;
  bool loaded_ = true;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<MenuItem>> menus_;
  Control* focused_ = nullptr;
  std::vector<KeyHint> key_hints_;
  std::uint64_t serial_;
};

}  // namespace toolkit
