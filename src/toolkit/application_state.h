// The application's inner state, shared by the units that make it up:
// lifecycle (application.cpp), input routing (event_router.cpp), menus
// (menu_bar.cpp, window_menu.cpp), moving and sizing (move_size.cpp) and
// painting (compositor.cpp).
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/application.h"
#include "toolkit/backend.h"
#include "toolkit/form.h"
#include "toolkit/popup_menu.h"

namespace toolkit {

struct WindowClass {
  FormTable table;
  Application::Factory make;
  std::unique_ptr<Form> instance;  // the loaded window, if any
};

// The open pull-down: a menu of the menu bar or the window menu.
struct OpenMenu {
  enum class Kind { None, MenuBar, WindowMenu };
  Kind kind = Kind::None;
  Form* form = nullptr;
  int title = -1;  // menu bar title
  PopupMenu popup;

  void Reset() {
    kind = Kind::None;
    form = nullptr;
    title = -1;
    popup.Close();
  }
};

// Moving or sizing a window by the keyboard, or by dragging it.
struct MoveSize {
  enum class Kind { None, KeyboardMove, KeyboardSize, DragMove, DragSize };
  Kind kind = Kind::None;
  Form* form = nullptr;
  Rect original;     // to go back to on Esc
  int grab_row = 0;  // the drag's cell relative to the window's top-left
  int grab_col = 0;

  bool ByKeyboard() const { return kind == Kind::KeyboardMove || kind == Kind::KeyboardSize; }
  bool ByDrag() const { return kind == Kind::DragMove || kind == Kind::DragSize; }
};

// Where a pressed mouse button goes until it is released.
struct MouseCapture {
  Form* form = nullptr;
  Control* control = nullptr;
  bool menu = false;  // the open pull-down holds the mouse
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

  OpenMenu menu;
  MoveSize move;
  MouseCapture capture;

  // Double clicks: the last press.
  MouseButton last_press_button = MouseButton::None;
  std::int64_t last_press_ms = -1000000;
  int last_press_row = -1;
  int last_press_col = -1;
  bool last_press_was_double = false;

  // What the screen shows now.
  CellBuffer shown;
  bool presented = false;
  std::optional<std::pair<int, int>> cursor;
  bool cursor_set = false;

  WindowClass* FindClass(std::string_view name);
  // Closes the window's open menu and ends its move, size or mouse capture.
  void LetGo(Form& form);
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
std::optional<std::pair<int, int>> TextCursor(Application& app);

// menu_bar.cpp
struct MenuTitle {
  int col = 0;  // screen column of its first cell
  int width = 0;
};
std::vector<MenuTitle> MenuTitles(const Form& form);
void OpenMenuBar(Application& app, Form& form, int title);
bool MenuKey(Application& app, const KeyEvent& key);  // while a pull-down is open
void MenuPress(Application& app, const MouseEvent& mouse);
void MenuDrag(Application& app, const MouseEvent& mouse);
void MenuRelease(Application& app, const MouseEvent& mouse);
void CloseMenu(Application& app);

// window_menu.cpp
enum class WindowCommand { Restore, Move, Size, Minimize, Maximize, Close, NextWindow };
bool CommandApplies(Application& app, const Form& form, WindowCommand command);
void RunWindowCommand(Application& app, Form& form, WindowCommand command);
std::optional<WindowCommand> WindowKeyCommand(const KeyEvent& key);
void OpenWindowMenu(Application& app, Form& form);
void ChooseWindowMenuEntry(Application& app, int entry);

// move_size.cpp
void StartKeyboardMoveSize(Application& app, Form& form, bool size);
bool MoveSizeKey(Application& app, const KeyEvent& key);
void StartDrag(Application& app, Form& form, bool size, int row, int col);
void DragTo(Application& app, int row, int col);
void EndDrag(Application& app);
Rect ClampWindowRect(const Form& form, Rect rect, Size screen, bool size);

// event_router.cpp
void RouteKey(Application& app, const KeyEvent& key);
void RouteMouse(Application& app, const MouseEvent& mouse);

}  // namespace toolkit
