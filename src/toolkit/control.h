// What every control has: a name, its rectangle in the client area,
// visibility, enabled state, tab order, and the Click and DblClick event
// procedures. The kinds are in controls/.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/form_table.h"
#include "toolkit/geometry.h"
#include "toolkit/key_hint.h"
#include "toolkit/theme.h"

namespace toolkit {

class Application;
class Canvas;
class Form;

struct PaintContext {
  bool focused = false;
  bool has_colours = true;
};

// A mouse event as a control sees it: position relative to its top-left.
struct ControlMouse {
  MouseAction action = MouseAction::Press;
  int row = 0;
  int col = 0;
  bool inside = true;         // within the control's rectangle
  bool double_click = false;  // a press that completes a double click
};

class Control {
 public:
  Control(Form& form, const ControlRow& table);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }
  Form& form() const { return *form_; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);  // painted at once
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int TabIndex() const { return tab_index_; }
  bool TabStop() const { return tab_stop_; }
  const Rect& Bounds() const { return bounds_; }  // relative to the client area
  // Its rectangle in screen cells, where its window's client area puts it.
  Rect ScreenArea() const;

  bool HasFocus() const;
  void SetFocus();

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  // ---- For the toolkit: drawing and input ----
  virtual bool Focusable() const { return false; }
  bool CanTakeFocus() const { return Focusable() && visible_ && enabled_; }
  // True for a control that takes typed characters as its text (a text
  // box): while it has the focus a character is never read as a key.
  virtual bool TakesText() const { return false; }
  virtual char32_t AccessKey() const { return 0; }
  virtual void AccessKeyPressed() {}
  virtual void Paint(Canvas& canvas, const PaintContext& context) const = 0;
  virtual bool HandleKey(const KeyEvent& key);
  virtual void HandleMouse(const ControlMouse& mouse);
  // The text cursor, relative to the control, while it has the focus.
  virtual std::optional<std::pair<int, int>> CursorCell() const { return std::nullopt; }
  // Where the hidden cursor stands while the control has the focus, for
  // screen readers, relative to the control: its text, its selected entry.
  virtual std::pair<int, int> ParkCell() const;
  // The keys the control answers to while it has the focus, for the status
  // line ("Enter OK", "Up Down Select"); the first hints to go when the row
  // is short.
  virtual std::vector<KeyHint> StatusHints() const { return {}; }
  virtual void FocusChanged(bool /*focused*/) {}

 protected:
  Application& app() const;
  void Invalidate() const;  // repainted when the current event is done
  void PaintNow() const;    // on the screen before this returns
  Colour fg() const { return fg_; }
  Colour bg() const { return bg_; }
  // The control's own colours, greyed while it is disabled.
  Style BaseStyle(const PaintContext& context) const;

 private:
  Form* form_;
  ControlKind kind_;
  std::string name_;
  Rect bounds_;
  int tab_index_;
  bool tab_stop_;
  bool visible_;
  bool enabled_;
  Colour fg_;
  Colour bg_;
};

// A control looked up by `name` as the kind T the code expects; another kind
// is a mistake of the code, not of the user.
template <class T>
T& ControlAs(Control& control, std::string_view name) {
  if (auto* typed = dynamic_cast<T*>(&control))
    return *typed;
  throw std::logic_error("control " + std::string(name) + " is of another kind");
}

}  // namespace toolkit
