/*
 * Keeps the state every control shares, copied from its table row, and links the control to its
 * form. A change of visibility or enabled state lets the form repair the focus and then repaints.
 * Both ways of repainting hand ScreenArea to the application; PaintNow also has the form paint
 * straight away.
 */
#include "toolkit/control.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace toolkit {

Control::Control(Form& form, const ControlRow& table)
    : form_(&form),
      kind_(table.kind),
      name_(table.name),
      bounds_(table.rect),
      tab_index_(table.tab_index),
      tab_stop_(table.tab_stop),
      visible_(table.visible),
      enabled_(table.enabled),
      fg_(table.fg),
      bg_(table.bg) {}

Control::~Control() = default;

void Control::SetVisible(bool visible) {
  if (visible_ == visible)
    return;
  visible_ = visible;
  // Comes after the flag is set, since CanTakeFocus reads it, and before painting, so that the
  // paint shows where the focus ended up.
  form_->RepairFocus();
  PaintNow();
}

void Control::SetEnabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  form_->RepairFocus();
  PaintNow();
}

bool Control::HasFocus() const {
  return form_->FocusedControl() == this;
}

void Control::SetFocus() {
  if (CanTakeFocus())
    form_->FocusControl(this);
}

bool Control::HandleKey(const KeyEvent&) {
  return false;
}

void Control::HandleMouse(const ControlMouse&) {}

Application& Control::app() const {
  return form_->app();
}

void Control::Invalidate() const {
  form_->app().Invalidate(ScreenArea());
}

void Control::PaintNow() const {
  form_->app().Invalidate(ScreenArea());
  form_->PaintNowIfShown();
}

Rect Control::ScreenArea() const {
  const Rect client = form_->Layout().client;
  return Rect{client.top + bounds_.top, client.left + bounds_.left, bounds_.height, bounds_.width};
}

// A control 3 rows high and 10 wide gives row 1, column 1.
std::pair<int, int> Control::ParkCell() const {
  // The middle row, inside a border when there is room for one.
  return {bounds_.height / 2, bounds_.width > 2 ? 1 : 0};
}

Style Control::BaseStyle(const PaintContext& context) const {
  const Style own{fg_, bg_};
  return enabled_ ? own : Disabled(own, context.has_colours);
}

}  // namespace toolkit
