// The window menu of a window with a control box, and the window keys
// Ctrl+F4 to Ctrl+F10: restore, move, size, minimize, maximize, close,
// next window. What does not apply is shown disabled and does nothing.
#include <array>

#include "toolkit/application_state.h"

namespace toolkit {

namespace {

// Each entry with its window key (Ctrl and the function key), shown as its hint.
struct WindowMenuEntry {
  const char* caption;
  // Only the text of the hint; WindowKeyCommand compares key below, so the two must be changed
  // together.
  const char* keys;
  Key key;
  WindowCommand command;
};

// The order is that of the menu, and WindowMenuCommand uses the entry number as an index into this
// table.
constexpr std::array<WindowMenuEntry, 7> kEntries = {{
    {"&Restore", "Ctrl+F5", Key::F5, WindowCommand::Restore},
    {"&Move", "Ctrl+F7", Key::F7, WindowCommand::Move},
    {"&Size", "Ctrl+F8", Key::F8, WindowCommand::Size},
    {"Mi&nimize", "Ctrl+F9", Key::F9, WindowCommand::Minimize},
    {"Ma&ximize", "Ctrl+F10", Key::F10, WindowCommand::Maximize},
    {"&Close", "Ctrl+F4", Key::F4, WindowCommand::Close},
    {"Next &Window", "Ctrl+F6", Key::F6, WindowCommand::NextWindow},
}};

int VisibleWindows(Application& app) {
  int count = 0;
  for (Form* form : app.Windows())
    count += form->Visible() ? 1 : 0;
  return count;
}

}  // namespace

// The one rule for both the menu and the keys: WindowMenuEntries greys an entry by it and
// RunWindowCommand refuses by it, so the two cannot disagree.
bool CommandApplies(Application& app, const Form& form, WindowCommand command) {
  const WindowState state = form.State();
  switch (command) {
    case WindowCommand::Restore:
      return state != WindowState::Normal;
    case WindowCommand::Move:
      return state == WindowState::Normal;
    case WindowCommand::Size:
      return form.Sizable() && state == WindowState::Normal;
    case WindowCommand::Minimize:
      return form.MinButton() && state != WindowState::Minimized;
    case WindowCommand::Maximize:
      return form.MaxButton() && state != WindowState::Maximized;
    case WindowCommand::Close:
      return true;
    case WindowCommand::NextWindow:
      // The count includes this window when it is visible, hence more than one. A modal window
      // must not be left for another.
      return app.ModalWindow() == nullptr && VisibleWindows(app) > 1;
  }
  return false;
}

void RunWindowCommand(Application& app, Form& form, WindowCommand command) {
  // WindowKeyCommand translates a key without looking at the window's state, so the test has to be
  // made here.
  if (!CommandApplies(app, form, command))
    return;
  switch (command) {
    case WindowCommand::Restore:
      form.SetState(WindowState::Normal);
      break;
    case WindowCommand::Move:
      // The last argument tells the two apart: false moves the window, true sizes it.
      app.state().input.move_size.StartKeyboard(app, form, false);
      break;
    case WindowCommand::Size:
      app.state().input.move_size.StartKeyboard(app, form, true);
      break;
    case WindowCommand::Minimize:
      form.SetState(WindowState::Minimized);
      break;
    case WindowCommand::Maximize:
      form.SetState(WindowState::Maximized);
      break;
    case WindowCommand::Close:
      form.Close();
      break;
    case WindowCommand::NextWindow:
      // The window at the back comes to the front.
      for (Form* other : app.Windows()) {
        if (other != &form && other->Visible()) {
          app.Activate(*other);
          // Leaves the loop straight after activating, so the list is not walked further even if
          // its order has changed.
          break;
        }
      }
      break;
  }
  app.PaintLater();
}

std::optional<WindowCommand> WindowKeyCommand(const KeyEvent& key) {
  // Shift is not looked at, so Ctrl+Shift+F4 closes as Ctrl+F4 does; Alt rules the key out.
  if (!key.ctrl || key.alt)
    return std::nullopt;
  for (const WindowMenuEntry& e : kEntries) {
    if (e.key == key.key)
      return e.command;
  }
  return std::nullopt;
}

std::vector<PopupEntry> WindowMenuEntries(Application& app, const Form& form) {
  std::vector<PopupEntry> entries;
  for (const WindowMenuEntry& e : kEntries) {
    // Entries that do not apply are still added, which keeps each position equal to its index in
    // kEntries.
    entries.push_back(PopupEntry{e.caption, e.keys, CommandApplies(app, form, e.command)});
  }
  return entries;
}

std::optional<WindowCommand> WindowMenuCommand(int entry) {
  // A number outside the table, such as a negative one, means no command.
  if (entry < 0 || entry >= static_cast<int>(kEntries.size()))
    return std::nullopt;
  return kEntries[entry].command;
}

}  // namespace toolkit
