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

void Application::State::Retire(WindowClass& c) {
  c.instance->MarkUnloaded();
  Forget(*c.instance);
  unloaded.push_back(std::move(c.instance));
}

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
  if (c->instance)
    return *c->instance;
  c->instance = c->make(*this);
  Form& form = *c->instance;
  state_->z_order.push_back(&form);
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

bool AnyLoaded(const Application::State& state) {
  return !state.z_order.empty();
}

// The end of the program's windows: all unloaded, none on the screen.
void TakeWindowsOff(Application::State& s) {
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

void Application::End() {
  state_->ended = true;
  throw EndRequested{};
}

bool Application::Ended() const {
  return state_->ended;
}

void Application::Invalidate() {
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

Size Application::DesktopSize() const {
  Size size = ScreenSize();
  if (state_->status_line && size.rows > 1)
    --size.rows;
  return size;
}

void Application::PaintNow() {
  State& s = *state_;
  s.dirty = false;
  CellBuffer frame = ComposeScreen(*this);
  // Only a frame that differs goes out; the terminal sends only its changes.
  if (!s.presented || frame != s.shown) {
    s.backend->Present(frame);
    s.shown = std::move(frame);
    s.presented = true;
  }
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
  Invalidate();
}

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

void Application::FormHidden(Form& form) {
  State& s = *state_;
  form.SetVisibleFlag(false);
  s.LetGo(form);
  PaintNow();
}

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
    state_->cursor_set = false;
  }
  Invalidate();
}

}  // namespace toolkit
