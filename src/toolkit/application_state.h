// The application's inner state: the window classes and loaded windows that
// its lifecycle (application.cpp) keeps, the input modes (input_modes.h),
// which own their own state, and what the screen shows now.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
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

// What a window looked like when the screen was last painted, as far as it
// decides the cells outside its controls' own content: a change there
// repaints the rows the window covered and covers.
struct ControlLook {
  bool visible = false;
  bool enabled = false;
  Rect bounds;
  friend bool operator==(const ControlLook&, const ControlLook&) = default;
};

struct MenuTitleLook {
  std::string caption;
  bool enabled = false;
  friend bool operator==(const MenuTitleLook&, const MenuTitleLook&) = default;
};

struct WindowLook {
  const Form* form = nullptr;  // compared, never followed: it may be gone
  std::uint64_t serial = 0;    // tells a new window at a freed address
  bool visible = false;
  WindowState state = WindowState::Normal;
  Rect bounds;
  std::string caption;
  bool active = false;
  bool moving = false;
  int open_title = -1;
  std::vector<ControlLook> controls;
  std::vector<MenuTitleLook> titles;
  // The focused control, by its index, and where it was on the screen.
  int focused = -1;
  Rect focused_area;
};

struct PopupLook {
  bool open = false;
  Rect box;
  int highlight = -1;
  std::vector<PopupEntry> entries;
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
  // The next paint composes again every row, or only the rows marked; the
  // looks of the windows, the menu and the status line at the last paint
  // tell the rows their changes touch. `composed` equals `shown` after
  // every paint.
  bool all_damaged = true;
  std::vector<char> damaged_rows;
  CellBuffer composed;
  std::vector<WindowLook> looks;
  PopupLook popup_look;
  std::optional<std::vector<KeyHint>> status_hints;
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
// The rows [top, bottom) of the screen, composed again in the buffer (the
// screen's size) as a whole composition would make them; the status line
// with the hints given, where it shows.
void ComposeRows(Application& app, CellBuffer& buffer, int top, int bottom,
                 const std::optional<std::vector<KeyHint>>& status_hints);
// The whole screen, from nothing.
CellBuffer ComposeScreen(Application& app);
// status_line.cpp: the keys that work now, in the order the line shows them.
std::vector<KeyHint> StatusHints(Application& app);
// Those the status line shows now; none where it does not show.
std::optional<std::vector<KeyHint>> StatusLineHints(Application& app);
void PaintStatusLine(Canvas& screen, Application& app, const std::vector<KeyHint>& hints,
                     bool colours);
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
