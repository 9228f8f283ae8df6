/*
 * Builds a window's controls and menus from its table and keeps its state, rectangle and focus;
 * loading, showing and painting are handed to the application. Show, ShowModal and ControlNamed on
 * an unloaded instance go to the one that Load returns for its name. Changes of caption and state
 * paint at once while the window is visible, those of bounds and focus wait for a later paint.
 */
#include "toolkit/form.h"

#include <algorithm>

#include "toolkit/application.h"
#include "toolkit/controls/control_factory.h"
#include "toolkit/event_procedure.h"
#include "toolkit/names.h"

namespace toolkit {

namespace {

std::uint64_t NextSerial() {
  static std::uint64_t last = 0;
  return ++last;
}

}  // namespace

Form::Form(Application& app, const FormTable& table)
    : app_(&app),
      name_(table.name),
      caption_(table.caption),
      rect_(table.rect),
      border_(table.border),
      control_box_(table.control_box),
      min_button_(table.min_button),
      max_button_(table.max_button),
      fg_(table.fg),
      bg_(table.bg),
      serial_(NextSerial()) {
  for (const ControlRow& control : table.controls)
    controls_.push_back(MakeControl(*this, control));
  for (const MenuRow& menu : table.menus)
    menus_.push_back(std::make_unique<MenuItem>(menu));
}

Form::~Form() = default;

void Form::SetCaption(std::string caption) {
  // The same title again (each new quotation from the same file) shows
  // nothing new: no paint of its own.
  if (caption == caption_)
    return;
  caption_ = std::move(caption);
  PaintNowIfShown();
}

void Form::PaintNowIfShown() {
  if (visible_) {
    app_->PaintNow();
  } else {
    app_->PaintLater();  // a hidden window shows nothing; its look is compared
  }
}

void Form::Show() {
  if (!loaded_) {
    app_->Load(name_).Show();
    return;
  }
  app_->FormShown(*this, false);
}

void Form::ShowModal() {
  if (!loaded_) {
    app_->Load(name_).ShowModal();
    return;
  }
  app_->FormShown(*this, true);
}

// Unlike Show, Hide and Unload do not load a fresh instance in place of an unloaded one.
void Form::Hide() {
  if (!loaded_ || !visible_)
    return;
  app_->FormHidden(*this);
}

void Form::Unload() {
  if (!loaded_)
    return;
  app_->FormUnloaded(*this);
}

Control* Form::FindControl(std::string_view control_name) const {
  for (const auto& control : controls_) {
    if (SameName(control->Name(), control_name))
      return control.get();
  }
  return nullptr;
}

// The result may belong to another instance than this one, so it must not be handed to this one's
// FocusControl.
Control& Form::ControlNamed(std::string_view control_name) {
  if (!loaded_)
    return app_->Load(name_).ControlNamed(control_name);
  if (Control* control = FindControl(control_name))
    return *control;
  throw std::logic_error("window " + name_ + " has no control " + std::string(control_name));
}

MenuItem& Form::Menu(std::string_view menu_name) {
  for (const auto& menu : menus_) {
    if (MenuItem* found = menu->Find(menu_name))
      return *found;
  }
  throw std::logic_error("window " + name_ + " has no menu " + std::string(menu_name));
}

// A bound OnClose replaces the unloading: the window stays unless that procedure hides or unloads
// it.
void Form::Close() {
  if (OnClose) {
    Fire(OnClose);
  } else {
    Unload();
  }
}

// The other states leave rect_ alone, so Normal finds it again. On a desktop of 25 rows, the
// second icon slot gives row 24, column 16, one row by 16 columns.
Rect Form::Bounds() const {
  const Size screen = app_->DesktopSize();
  switch (state_) {
    case WindowState::Maximized:
      return Rect{0, 0, screen.rows, screen.cols};
    case WindowState::Minimized:
      return Rect{screen.rows - 1, icon_left_, 1, kIconWidth};
    default:
      return rect_;
  }
}

void Form::SetBounds(const Rect& outer) {
  rect_ = outer;
  app_->PaintLater();  // the rows it covered and covers
}

void Form::SetState(WindowState state) {
  if (state == state_)
    return;
  if (state == WindowState::Minimized) {
    // The first free slot on the bottom row.
    std::vector<int> taken;
    for (Form* other : app_->Windows()) {
      if (other != this && other->State() == WindowState::Minimized) {
        taken.push_back(other->IconLeft());
      }
    }
    // Slots start at multiples of kIconWidth, so comparing start columns is enough: with 0 and 32
    // taken, the loop stops at 16.
    icon_left_ = 0;
    while (std::find(taken.begin(), taken.end(), icon_left_) != taken.end()) {
      icon_left_ += kIconWidth;
    }
  }
  state_ = state;
  PaintNowIfShown();
}

FrameLayout Form::Layout() const {
  return LayoutFrame(Bounds(), border_, !menus_.empty());
}

void Form::FocusControl(Control* control) {
  if (control == focused_)
    return;
  Control* previous = focused_;
  // Changed before both calls, so each control's handler already finds the new focus; the loss is
  // told first.
  focused_ = control;
  if (previous)
    previous->FocusChanged(false);
  if (control)
    control->FocusChanged(true);
  app_->PaintLater();  // the two controls, and the status line
}

std::vector<Control*> Form::TabOrder() const {
  std::vector<Control*> order;
  for (const auto& control : controls_)
    order.push_back(control.get());
  // Stable, so controls with the same TabIndex keep the order of the table.
  std::stable_sort(order.begin(), order.end(),
                   [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
  return order;
}

void Form::FocusNext(bool backwards) {
  std::vector<Control*> stops;
  for (Control* control : TabOrder()) {
    if (control->CanTakeFocus() && control->TabStop())
      stops.push_back(control);
  }
  if (stops.empty())
    return;
  const int n = static_cast<int>(stops.size());
  auto it = std::find(stops.begin(), stops.end(), focused_);
  int next;
  if (it == stops.end()) {
    // From a control that is no tab stop: on to the tab stop after it.
    next = backwards ? n - 1 : 0;
    if (focused_) {
      // With stops at TabIndex 1, 2 and 5 and the focus on 3, forwards gives 5 and backwards 2.
      // With none beyond, the default above wraps round.
      for (int i = 0; i < n; ++i) {
        const int index = backwards ? n - 1 - i : i;
        if (backwards ? stops[index]->TabIndex() < focused_->TabIndex()
                      : stops[index]->TabIndex() > focused_->TabIndex()) {
          next = index;
          break;
        }
      }
    }
  } else {
    const int current = static_cast<int>(it - stops.begin());
    // Adding n - 1 steps back without going below zero: from 0 of three stops, (0 + 2) % 3 is 2.
    next = (current + (backwards ? n - 1 : 1)) % n;
  }
  FocusControl(stops[next]);
}

void Form::RepairFocus() {
  if (focused_ && focused_->CanTakeFocus())
    return;
  Control* first_stop = nullptr;
  Control* first_any = nullptr;
  for (Control* control : TabOrder()) {
    if (!control->CanTakeFocus())
      continue;
    if (!first_any)
      first_any = control;
    if (control->TabStop() && !first_stop)
      first_stop = control;
  }
  // Falls back to a control that is no tab stop, and with none at all to nullptr, which clears the
  // focus.
  FocusControl(first_stop ? first_stop : first_any);
}

}  // namespace toolkit
