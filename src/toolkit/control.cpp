#include "toolkit/control.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace toolkit {

Control::Control(Form& form, const ControlSpec& spec)
    : form_(&form),
      kind_(spec.kind),
      name_(spec.name),
      bounds_(spec.rect),
      tab_index_(spec.tab_index),
      tab_stop_(spec.tab_stop),
      visible_(spec.visible),
      enabled_(spec.enabled),
      fg_(spec.fg),
      bg_(spec.bg) {}

Control::~Control() = default;

void Control::SetVisible(bool visible) {
  if (visible_ == visible)
    return;
  visible_ = visible;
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
  form_->app().Invalidate();
}

void Control::PaintNow() const {
  if (form_->Visible()) {
    form_->app().PaintNow();
  } else {
    form_->app().Invalidate();
  }
}

void Control::Fire(const std::function<void()>& procedure) {
  if (!procedure)
    return;
  // A copy: the procedure may replace the handler it was called through.
  const std::function<void()> run = procedure;
  run();
}

}  // namespace toolkit
