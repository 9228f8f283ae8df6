// The application's inner state: the window classes and loaded windows that
// its lifecycle (application.cpp) keeps, the input modes (input_modes.h),
// which own their own state, and what the screen shows now.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/backend.h"
#include "toolkit/canvas.h"
#include "toolkit/form.h"
#include "toolkit/input_modes.h"
#include "toolkit/popup_menu.h"

namespace toolkit {

struct WindowClass {
  FormTable table;
  Application::Factory make;
  std::unique_ptr<Form> instance;  // the loaded window, if any
};

struct Application::State {
  std::unique_ptr<Backend> backend;             // first: destroyed after the windows
  std::vector<WindowClass> classes;             // in order of registration
  std::vector<Form*> z_order;                   // loaded windows, bottom to top
  std::vector<std::unique_ptr<Form>> unloaded;  // destroyed when no procedure runs
  std::vector<Form*> modal;                     // modal shows, innermost last
  int depth = 0;                                // event procedures and modal loops running
  bool ended = false;
  bool dirty = true;
  bool status_line = false;  // the bottom row names the keys that work now

  InputModes input;  // each owns its own state; see input_modes.h

  // What the screen shows now.
  CellBuffer shown;
  bool presented = false;
  std::optional<CursorPlace> cursor;
  bool cursor_set = false;

  WindowClass* FindClass(std::string_view name);
  // Closes the window's open menu and ends its move, size or mouse capture.
  void LetGo(Form& form) { input.LetGo(form); }
  void Forget(Form& form);      // drops every reference to a window going away
  void Retire(WindowClass& c);  // unloads its instance; destroyed by CollectUnloaded
  void CollectUnloaded();
};

// ---- Units of the application (each in its own file) ----

// compositor.cpp: the screen as the windows, menus and cursor make it.
// The buttons of the top frame row, by screen column of their first cell
// (each is three cells wide); -1 when the window lacks one.
struct TitleButtons {
  int control_box = -1;
  int minimize = -1;
  int maximize = -1;
};
TitleButtons TitleButtonsOf(const Form& form);
CellBuffer ComposeScreen(Application& app);
// status_line.cpp: the keys that work now, in the order the line shows them.
std::vector<KeyHint> StatusHints(Application& app);
void PaintStatusLine(Canvas& screen, Application& app, bool colours);
// The key a left press on the status line's cell presses: that of a hint
// naming a menu; none elsewhere.
std::optional<KeyEvent> StatusLineClick(Application& app, int row, int col);
// Where the cursor stands: the focused text box's text cursor, shown; else
// hidden on the focused control, the highlighted menu entry, or the window
// being moved, for screen readers.
std::optional<CursorPlace> TextCursor(Application& app);

// window_menu.cpp
enum class WindowCommand { Restore, Move, Size, Minimize, Maximize, Close, NextWindow };
bool CommandApplies(Application& app, const Form& form, WindowCommand command);
void RunWindowCommand(Application& app, Form& form, WindowCommand command);
std::optional<WindowCommand> WindowKeyCommand(const KeyEvent& key);
// The window menu's entries for the window, greyed where they do not apply,
// and the command of an entry (none for an index out of range).
std::vector<PopupEntry> WindowMenuEntries(Application& app, const Form& form);
std::optional<WindowCommand> WindowMenuCommand(int entry);

// move_size_mode.cpp: where a window may go; a moved window keeps its title
// row and two columns on the screen, a sized one keeps its frame, its menu
// bar row and one row inside (and twelve columns when framed).
Rect ClampWindowRect(const Form& form, Rect rect, Size screen, bool size);

}  // namespace toolkit
