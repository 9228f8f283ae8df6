// The application: the registry of window classes, the loaded windows in
// z-order, the event loop with its modal shows, and painting.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/control.h"
#include "toolkit/double_click.h"
#include "toolkit/form.h"
#include "toolkit/form_table.h"

namespace toolkit {

// Thrown by End(); Run() and RunUntilIdle() catch it. Code that calls an
// event procedure outside the loop may catch it too.
struct EndRequested {};

// The backend has no more input (only the virtual backend of the tests):
// a loop that would wait for ever ends with this instead.
class InputExhausted : public std::runtime_error {
 public:
  InputExhausted() : std::runtime_error("no more input events") {}
};

class Application {
 public:
  explicit Application(std::unique_ptr<Backend> backend);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  using Factory = std::function<std::unique_ptr<Form>(Application&)>;

  // A window class: its layout table and how to make an instance. The names
  // of its controls are known while it is not loaded.
  void Register(const FormTable& table, Factory make);
  // A class F with `static const FormTable& Table()` and `F(Application&)`.
  template <class F>
  void Register() {
    Register(F::Table(),
             [](Application& app) -> std::unique_ptr<Form> { return std::make_unique<F>(app); });
  }

  // Loaded: returns the window. Else creates it hidden, then runs its
  // Form_Load. Names are matched without regard to case.
  Form& Load(std::string_view form_name);
  template <class F>
  F& Load() {
    return dynamic_cast<F&>(Load(F::Table().name));
  }
  bool IsLoaded(std::string_view form_name) const;
  Form* FindLoaded(std::string_view form_name) const;  // nullptr when not loaded

  // A control of any registered window by its name given as text, without
  // regard to case; loads that window (Form_Load included) when needed.
  // A name that several windows use means the loaded one first, else the
  // first registered.
  Control& ControlNamed(std::string_view control_name);
  template <class T = Control>
  T& ControlByName(std::string_view control_name) {
    return ControlAs<T>(ControlNamed(control_name), control_name);
  }

  // The event loop: runs until no window is loaded (hidden ones count) or
  // End() is called. Exceptions of event procedures other than End()
  // propagate.
  void Run();
  // For tests: handles the queued events until there are none; false once
  // the program has ended (End(), or no window loaded).
  bool RunUntilIdle();
  // The end statement: unwinds to the loop, takes the windows off the
  // screen, and the loop returns.
  [[noreturn]] void End();
  bool Ended() const;

  // Composes and presents at once what changed: the rows marked by
  // Invalidate, and those where a window's place, order, frame, caption,
  // menu bar, focus or controls' places changed, the open menu changed or
  // the status line's hints did.
  void PaintNow();
  void Invalidate();  // the whole screen, repainted when the current event is done
  // The rows of that screen area, repainted when the current event is done.
  void Invalidate(const Rect& screen_area);
  // A paint when the current event is done, of what changed (see PaintNow).
  void PaintLater();
  Backend& backend();
  Size ScreenSize() const;
  // The bottom row as a status line that names the keys that work now;
  // the windows then have the rows above it.
  void ShowStatusLine(bool shown);
  bool HasStatusLine() const;
  // Where windows go: the screen without the status line. A maximized
  // window fills it; icons lie on its bottom row.
  Size DesktopSize() const;

  // Loaded windows, bottom to top.
  std::vector<Form*> Windows() const;
  Form* ActiveWindow() const;  // the window that takes the keys
  Form* ModalWindow() const;   // the innermost modal show, or nullptr
  void Activate(Form& form);   // to the front; takes the keys

  // Handles one event as the loop would.
  void Dispatch(const Event& event);

  // ---- For forms and controls ----
  void FormShown(Form& form, bool modal);
  void FormHidden(Form& form);
  void FormUnloaded(Form& form);

  struct State;
  State& state() { return *state_; }

 private:
  // Paints what changed, waits for the next event and handles it; the
  // virtual backend's exhausted script ends a loop instead of hanging it.
  void WaitAndDispatch();

  std::unique_ptr<State> state_;
};

}  // namespace toolkit
