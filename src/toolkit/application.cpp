/*
 * Keeps the registry of window classes, the z-order of loaded windows and the stack of modal ones,
 * and drives them with an event loop: wait, dispatch to the input modes, paint. Changes only mark
 * the state as dirty or rows as damaged; PaintNow then compares the windows with the looks kept
 * from the last paint, composes the damaged rows and sends the cells that differ. An unloaded
 * window is parked and destroyed only when no event procedure or modal loop is running, since its
 * own code may still be on the stack. Ending the program unwinds the stack with an exception that
 * the outer loop catches.
 */
#include "toolkit/application.h"

#include <algorithm>

#include "toolkit/application_state.h"
#include "toolkit/names.h"

namespace toolkit {

namespace {

// Counts a running event procedure or modal loop, so that windows unloaded
// meanwhile live on until it is over.
class Running {
 public:
  // Tied to scope, so that the depth also comes back down when an exception such as EndRequested
  // passes through; otherwise unloaded windows would never be destroyed.
  explicit Running(Application::State& state) : state_(state) { ++state_.depth; }
  ~Running() { --state_.depth; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  Application::State& state_;
};

}  // namespace

WindowClass* Application::State::FindClass(std::string_view name) {
  for (WindowClass& c : classes) {
    if (SameName(c.table.name, name))
      return &c;
  }
  return nullptr;
}

void Application::State::Forget(Form& form) {
  std::erase(z_order, &form);
  LetGo(form);
}

// The instance is moved out last, because the steps before it still need it. Its class is then
// empty, so a later Load makes a new window.
void Application::State::Retire(WindowClass& c) {
  c.instance->MarkUnloaded();
  Forget(*c.instance);
  unloaded.push_back(std::move(c.instance));
}

// Must be called where no reference to an unloaded window is still in use; the loops do so between
// events.
void Application::State::CollectUnloaded() {
  if (depth == 0)
    unloaded.clear();
}

Application::Application(std::unique_ptr<Backend> backend) : state_(std::make_unique<State>()) {
  state_->backend = std::move(backend);
}

Application::~Application() {
  // The windows go before the backend that shows them.
  for (WindowClass& c : state_->classes)
    c.instance.reset();
  state_->unloaded.clear();
}

void Application::Register(const FormTable& table, Factory make) {
  if (state_->FindClass(table.name)) {
    throw std::logic_error("window " + table.name + " is registered twice");
  }
  state_->classes.push_back(WindowClass{table, std::move(make), nullptr});
}

Form& Application::Load(std::string_view form_name) {
  WindowClass* c = state_->FindClass(form_name);
  if (!c)
    throw std::logic_error("no window named " + std::string(form_name));
  // The instance is stored before Form_Load runs, so a Load of the same window from within that
  // procedure returns it here and does not start a second one.
  if (c->instance)
    return *c->instance;
  c->instance = c->make(*this);
  Form& form = *c->instance;
  state_->z_order.push_back(&form);
  // If Form_Load unloads its own window, the object is only parked, and the reference returned
  // stays valid until the next collection.
  Running running(*state_);
  form.Form_Load();
  return form;
}

bool Application::IsLoaded(std::string_view form_name) const {
  return FindLoaded(form_name) != nullptr;
}

Form* Application::FindLoaded(std::string_view form_name) const {
  for (const WindowClass& c : state_->classes) {
    if (c.instance && SameName(c.table.name, form_name))
      return c.instance.get();
  }
  return nullptr;
}

// Loaded windows are searched first, from the bottom of the z-order up and hidden ones included.
// Failing that, naming a control is enough to load the window that declares it, which runs its
// Form_Load.
Control& Application::ControlNamed(std::string_view control_name) {
  for (Form* form : state_->z_order) {
    if (Control* control = form->FindControl(control_name))
      return *control;
  }
  for (WindowClass& c : state_->classes) {
    for (const ControlRow& table : c.table.controls) {
      if (SameName(table.name, control_name)) {
        const std::string name = c.table.name;  // Load may grow the registry
        return Load(name).ControlNamed(control_name);
      }
    }
  }
  throw std::logic_error("no window has a control named " + std::string(control_name));
}

namespace {

// Hidden windows stay in the z-order and count as loaded, so hiding the last visible window does
// not end the loops.
bool AnyLoaded(const Application::State& state) {
  return !state.z_order.empty();
}

// The end of the program's windows: all unloaded, none on the screen.
void TakeWindowsOff(Application::State& s) {
  // Modal loops test this flag, so it is set before the windows go.
  s.ended = true;
  for (WindowClass& c : s.classes) {
    if (c.instance)
      s.Retire(c);
  }
  s.modal.clear();
  s.CollectUnloaded();
}

}  // namespace

void Application::WaitAndDispatch() {
  State& s = *state_;
  if (s.dirty)
    PaintNow();
  // Without an event and with input still open this simply returns, and the calling loop tests its
  // conditions again before waiting once more.
  std::optional<Event> event = s.backend->WaitEvent(-1);
  if (event)
    Dispatch(*event);
  else if (s.backend->InputClosed())
    throw InputExhausted();
}

void Application::Run() {
  State& s = *state_;
  try {
    while (!s.ended && AnyLoaded(s)) {
      s.CollectUnloaded();
      WaitAndDispatch();
    }
  } catch (const EndRequested&) {
  }
  // The end statement, or no window left: the windows leave the screen.
  TakeWindowsOff(s);
  PaintNow();
}

// Handles the events already waiting without blocking for more. Returns true while windows remain
// loaded, and false once the program has ended or no window is left.
bool Application::RunUntilIdle() {
  State& s = *state_;
  try {
    while (!s.ended && AnyLoaded(s)) {
      s.CollectUnloaded();
      if (s.dirty)
        PaintNow();
      std::optional<Event> event = s.backend->WaitEvent(0);
      if (!event)
        break;
      Dispatch(*event);
    }
  } catch (const EndRequested&) {
    s.ended = true;
  }
  if (s.ended) {
    TakeWindowsOff(s);
    PaintNow();
    return false;
  }
  s.CollectUnloaded();
  if (s.dirty)
    PaintNow();
  return AnyLoaded(s);
}

// Does not return: the exception leaves the running event procedure and any modal loops around it,
// so statements after a call are not reached.
void Application::End() {
  state_->ended = true;
  throw EndRequested{};
}

bool Application::Ended() const {
  return state_->ended;
}

void Application::Invalidate() {
  state_->dirty = true;
  state_->all_damaged = true;
}

// Damage is kept by whole rows, so the columns of the area matter only in that an area without
// width marks nothing. Rows off the screen are cut off: an area from row -2 to below row 3 marks
// rows 0 to 2.
void Application::Invalidate(const Rect& screen_area) {
  State& s = *state_;
  s.dirty = true;
  if (s.all_damaged)
    return;
  const int rows = ScreenSize().rows;
  if (static_cast<int>(s.damaged_rows.size()) != rows) {
    s.all_damaged = true;  // the screen changed size: all of it
    return;
  }
  const int top = std::max(screen_area.top, 0);
  const int bottom = std::min(screen_area.bottom(), rows);
  if (screen_area.width <= 0)
    return;
  for (int row = top; row < bottom; ++row)
    s.damaged_rows[row] = 1;
}

// Marks no rows: the paint finds them itself by comparing looks, which is enough for changes that
// show in a look, such as the z-order.
void Application::PaintLater() {
  state_->dirty = true;
}

Backend& Application::backend() {
  return *state_->backend;
}

Size Application::ScreenSize() const {
  return state_->backend->ScreenSize();
}

void Application::ShowStatusLine(bool shown) {
  state_->status_line = shown;
  Invalidate();
}

bool Application::HasStatusLine() const {
  return state_->status_line;
}

// The status line takes one row from the windows, except on a screen of a single row, which is
// left to them.
Size Application::DesktopSize() const {
  Size size = ScreenSize();
  if (state_->status_line && size.rows > 1)
    --size.rows;
  return size;
}

namespace {

WindowLook LookOf(Application& app, const Form& form, const Form* active) {
  const InputModes& input = app.state().input;
  WindowLook look;
  look.form = &form;
  // The serial is kept beside the address because a new window may be allocated where a destroyed
  // one lay.
  look.serial = form.Serial();
  look.visible = form.Visible();
  look.state = form.State();
  look.bounds = form.Bounds();
  look.caption = form.Caption();
  look.active = &form == active;
  look.moving = input.move_size.Moves(form);
  look.open_title = input.menu.OpenTitleOf(form);
  const auto& controls = form.Controls();
  look.controls.reserve(controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& control = *controls[i];
    look.controls.push_back(ControlLook{control.Visible(), control.Enabled(), control.Bounds()});
    if (form.FocusedControl() == &control) {
      look.focused = static_cast<int>(i);
      look.focused_area = control.ScreenArea();
    }
  }
  for (const auto& title : form.MenuBar())
    look.titles.push_back(MenuTitleLook{title->Caption(), title->Enabled()});
  return look;
}

// Leaves the focus out on purpose: a change of focus damages only the two controls' areas, not the
// whole window. What is compared here must match StillLooks, or the two paths of PaintNow would
// disagree on what changed.
bool SameFrame(const WindowLook& a, const WindowLook& b) {
  return a.form == b.form && a.serial == b.serial && a.visible == b.visible && a.state == b.state &&
         a.bounds == b.bounds && a.caption == b.caption && a.active == b.active &&
         a.moving == b.moving && a.open_title == b.open_title && a.controls == b.controls &&
         a.titles == b.titles;
}

int FocusedIndex(const Form& form) {
  const auto& controls = form.Controls();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].get() == form.FocusedControl())
      return static_cast<int>(i);
  }
  return -1;
}

// Whether the window still looks as its look of the last paint says, the
// focus aside; read in place, without making a new look.
bool StillLooks(const WindowLook& look, Application& app, const Form& form, const Form* active) {
  const InputModes& input = app.state().input;
  if (look.form != &form || look.serial != form.Serial() || look.visible != form.Visible() ||
      look.state != form.State() || !(look.bounds == form.Bounds()) ||
      look.caption != form.Caption() || look.active != (&form == active) ||
      look.moving != input.move_size.Moves(form) ||
      look.open_title != input.menu.OpenTitleOf(form)) {
    return false;
  }
  const auto& controls = form.Controls();
  if (look.controls.size() != controls.size())
    return false;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& control = *controls[i];
    if (!(look.controls[i] ==
          ControlLook{control.Visible(), control.Enabled(), control.Bounds()})) {
      return false;
    }
  }
  const auto& bar = form.MenuBar();
  if (look.titles.size() != bar.size())
    return false;
  for (std::size_t i = 0; i < bar.size(); ++i) {
    if (look.titles[i].caption != bar[i]->Caption() || look.titles[i].enabled != bar[i]->Enabled())
      return false;
  }
  return true;
}

PopupLook PopupLookOf(const MenuMode& menu) {
  if (!menu.IsOpen())
    return {};
  const PopupMenu& popup = menu.Popup();
  return PopupLook{true, popup.Box(), popup.Highlight(), popup.Entries()};
}

bool SameHints(const std::optional<std::vector<KeyHint>>& a,
               const std::optional<std::vector<KeyHint>>& b) {
  if (a.has_value() != b.has_value())
    return false;
  if (!a)
    return true;
  if (a->size() != b->size())
    return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    if ((*a)[i].keys != (*b)[i].keys || (*a)[i].action != (*b)[i].action)
      return false;
  }
  return true;
}

// The rows whose cells may differ from the last paint's for reasons that
// the windows' looks tell, marked in the state.
void DamageFromWindowLooks(Application& app, const std::vector<WindowLook>& looks) {
  Application::State& s = app.state();
  // A window that changed its frame, or its place in the z-order, or came
  // or went: the rows it covered and those it covers.
  const std::size_t n = std::max(looks.size(), s.looks.size());
  // Looks are compared by place in the z-order. Raising A in A, B, C gives B, C, A, so all three
  // places differ and the rows of all three windows are damaged; places beyond the shorter list
  // have only one side.
  for (std::size_t i = 0; i < n; ++i) {
    const WindowLook* now = i < looks.size() ? &looks[i] : nullptr;
    const WindowLook* before = i < s.looks.size() ? &s.looks[i] : nullptr;
    if (now && before && SameFrame(*now, *before)) {
      if (now->focused != before->focused) {
        app.Invalidate(before->focused_area);
        app.Invalidate(now->focused_area);
      }
      continue;
    }
    if (now)
      app.Invalidate(now->bounds);
    if (before)
      app.Invalidate(before->bounds);
  }
}

// The same for the open menu and the status line.
void DamageFromMenuAndStatus(Application& app, const PopupLook& popup,
                             const std::optional<std::vector<KeyHint>>& hints) {
  Application::State& s = app.state();
  // The open menu, its entries or its highlight.
  if (popup.open != s.popup_look.open || popup.box != s.popup_look.box ||
      popup.highlight != s.popup_look.highlight || popup.entries != s.popup_look.entries) {
    // Both boxes are damaged, the new one to draw the menu and the old one to bring back what it
    // covered.
    if (popup.open)
      app.Invalidate(popup.box);
    if (s.popup_look.open)
      app.Invalidate(s.popup_look.box);
  }
  if (!SameHints(hints, s.status_hints)) {
    const int rows = app.ScreenSize().rows;
    app.Invalidate(Rect{rows - 1, 0, 1, app.ScreenSize().cols});
  }
}

}  // namespace

void Application::PaintNow() {
  State& s = *state_;
  s.dirty = false;
  const Size size = ScreenSize();
  const Size frame_size{std::max(size.rows, 0), std::max(size.cols, 0)};

  // Rows can be updated singly only against a frame of the same size that was really sent; a first
  // paint or a resize composes everything.
  if (!s.presented || s.composed.size() != frame_size ||
      static_cast<int>(s.damaged_rows.size()) != frame_size.rows) {
    s.all_damaged = true;
  }
  const Form* active = ActiveWindow();
  // Most paints change no window's look (a key in a control, a Tab): the
  // looks are read in place then, and only a change of focus is noted.
  bool same = !s.all_damaged && s.looks.size() == s.z_order.size();
  for (std::size_t i = 0; same && i < s.z_order.size(); ++i)
    same = StillLooks(s.looks[i], *this, *s.z_order[i], active);
  std::vector<WindowLook> looks;
  if (same) {
    for (std::size_t i = 0; i < s.z_order.size(); ++i) {
      WindowLook& look = s.looks[i];
      const int focused = FocusedIndex(*s.z_order[i]);
      if (focused == look.focused)
        continue;
      // The old area is damaged before it is overwritten, so that the control losing the focus is
      // redrawn as well. A window without focus has an empty area, which marks nothing.
      Invalidate(look.focused_area);
      look.focused = focused;
      look.focused_area = focused < 0 ? Rect{} : s.z_order[i]->Controls()[focused]->ScreenArea();
      Invalidate(look.focused_area);
    }
  } else {
    for (const Form* form : s.z_order)
      looks.push_back(LookOf(*this, *form, active));
    if (!s.all_damaged)
      DamageFromWindowLooks(*this, looks);
  }
  PopupLook popup = PopupLookOf(s.input.menu);
  std::optional<std::vector<KeyHint>> hints = StatusLineHints(*this);
  if (!s.all_damaged)
    DamageFromMenuAndStatus(*this, popup, hints);

  if (s.all_damaged) {
    // From nothing; only a frame that differs goes out, and the terminal
    // sends only its changes.
    s.composed = CellBuffer(frame_size, Cell{U' ', 7, kDesktopColour, false, false});
    ComposeRows(*this, s.composed, 0, frame_size.rows, hints);
    // `presented` is tested apart from the contents because after a resize the frame must go out
    // even if it equals the last one.
    if (!s.presented || s.composed != s.shown) {
      s.backend->Present(s.composed);
      s.shown = s.composed;
      s.presented = true;
    }
  } else {
    // The damaged rows alone, whole rows so that wide glyphs come out as a
    // whole composition makes them; then the cells that differ.
    for (int row = 0; row < frame_size.rows;) {
      // Neighbouring damaged rows are composed in one call: rows 2, 3, 4 and 7 become the ranges 2
      // to 5 and 7 to 8, ends excluded.
      if (!s.damaged_rows[row]) {
        ++row;
        continue;
      }
      int end = row;
      while (end < frame_size.rows && s.damaged_rows[end])
        ++end;
      ComposeRows(*this, s.composed, row, end, hints);
      row = end;
    }
    std::vector<RowSpan> changed;
    for (int row = 0; row < frame_size.rows; ++row) {
      if (!s.damaged_rows[row])
        continue;
      // One span a row, from the first differing cell to the last: changes in columns 3 and 9 send
      // 7 cells from column 3, equal ones between them included. `shown` is brought up to date in
      // the same pass, so it is the new frame by the time it is presented.
      int first = 0;
      while (first < frame_size.cols && s.composed.at(row, first) == s.shown.at(row, first))
        ++first;
      if (first == frame_size.cols)
        continue;
      int last = frame_size.cols - 1;
      while (last > first && s.composed.at(row, last) == s.shown.at(row, last))
        --last;
      for (int col = first; col <= last; ++col)
        s.shown.at(row, col) = s.composed.at(row, col);
      changed.push_back(RowSpan{row, first, last - first + 1});
    }
    if (!changed.empty()) {
      const std::optional<CursorPlace> cursor = TextCursor(*this);
      if (!s.cursor_set || cursor != s.cursor) {
        // One update for both.
        s.backend->PresentChangesAndCursor(s.shown, changed, cursor);
        s.cursor = cursor;
        s.cursor_set = true;
      } else {
        s.backend->PresentChanges(s.shown, changed);
      }
    }
  }
  s.all_damaged = false;
  s.damaged_rows.assign(frame_size.rows, 0);
  // When the looks were read in place, `looks` is empty and s.looks is already current; moving it
  // then would lose the record the next paint compares with.
  if (!same)
    s.looks = std::move(looks);
  s.popup_look = std::move(popup);
  s.status_hints = std::move(hints);

  // Covers the paints that sent no cells and those that sent a full frame. After a joint update
  // the cursor already matches and is not sent twice.
  const std::optional<CursorPlace> cursor = TextCursor(*this);
  if (!s.cursor_set || cursor != s.cursor) {
    s.backend->SetCursor(cursor);
    s.cursor = cursor;
    s.cursor_set = true;
  }
}

std::vector<Form*> Application::Windows() const {
  return state_->z_order;
}

Form* Application::ModalWindow() const {
  return state_->modal.empty() ? nullptr : state_->modal.back();
}

// A modal window is active wherever it lies in the z-order, the latest one first; otherwise it is
// the topmost visible window, or null when all are hidden.
Form* Application::ActiveWindow() const {
  if (Form* modal = ModalWindow())
    return modal;
  for (auto it = state_->z_order.rbegin(); it != state_->z_order.rend(); ++it) {
    if ((*it)->Visible())
      return *it;
  }
  return nullptr;
}

void Application::Activate(Form& form) {
  State& s = *state_;
  auto it = std::find(s.z_order.begin(), s.z_order.end(), &form);
  if (it == s.z_order.end())
    return;
  s.z_order.erase(it);
  s.z_order.push_back(&form);
  form.RepairFocus();
  PaintLater();  // the rows of the windows whose order changed
}

// A modal show returns only when the window is hidden or unloaded or the program ends; until then
// it runs an event loop of its own inside the caller's procedure. Nested modal windows therefore
// return innermost first.
void Application::FormShown(Form& form, bool modal) {
  State& s = *state_;
  form.SetVisibleFlag(true);
  Activate(form);
  PaintNow();
  if (!modal)
    return;

  s.modal.push_back(&form);
  struct PopModal {
    State& s;
    Form* form;
    // Runs on an exception too, and removes this window by value, so it does not depend on the
    // window still being the last in the list.
    ~PopModal() { std::erase(s.modal, form); }
  } pop{s, &form};
  Running running(s);
  // The object stays alive while this runs: an unloaded window waits in
  // `unloaded` until no procedure or modal loop is running.
  while (form.Loaded() && form.Visible() && !s.ended) {
    WaitAndDispatch();
  }
  if (s.dirty)
    PaintNow();
}

// The window stays in its class and in the z-order, so it is still loaded and can be shown again
// as it was left.
void Application::FormHidden(Form& form) {
  State& s = *state_;
  form.SetVisibleFlag(false);
  s.LetGo(form);
  PaintNow();
}

// Often called from the window's own code, so the object is only parked here. A window that no
// class holds any more changes nothing but is followed by a paint all the same.
void Application::FormUnloaded(Form& form) {
  State& s = *state_;
  for (WindowClass& c : s.classes) {
    if (c.instance.get() == &form) {
      s.Retire(c);
      break;
    }
  }
  PaintNow();
}

void Application::Dispatch(const Event& event) {
  Running running(*state_);
  if (const auto* key = std::get_if<KeyEvent>(&event)) {
    state_->input.RouteKey(*this, *key);
  } else if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
    state_->input.RouteMouse(*this, *mouse);
  } else {
    // A resize: the whole screen and the cursor are sent again.
    state_->presented = false;
    // Forgetting the cursor as well makes the next paint send it even if its place has not
    // changed.
    state_->cursor_set = false;
    Invalidate();
  }
  // What the event changed is painted once it is done.
  PaintLater();
}

}  // namespace toolkit
