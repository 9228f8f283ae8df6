// The menu bar of a window and its pull-down menus, and the window menu:
// opened by F9, F10, Alt with a title's access key, Alt+Space, a click, or a
// click on the status line's names of those keys; arrows
// move, Enter or an item's key chooses, Esc or a click outside closes.
#include <algorithm>

#include "toolkit/application_state.h"
#include "toolkit/event_procedure.h"
#include "toolkit/text_layout.h"

namespace toolkit {

std::vector<MenuTitle> MenuTitles(const Form& form) {
  std::vector<MenuTitle> titles;
  int col = form.Layout().client.left;
  for (const auto& item : form.MenuBar()) {
    const int width = DisplayWidth(ParseAccessKey(item->Caption()).text) + 2;
    titles.push_back(MenuTitle{col, width});
    col += width;
  }
  return titles;
}

int MenuTitleAt(const Form& form, int row, int col) {
  if (row != form.Layout().menu_row)
    return -1;
  const std::vector<MenuTitle> titles = MenuTitles(form);
  for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
    if (col >= titles[i].col && col < titles[i].col + titles[i].width)
      return i;
  }
  return -1;
}

void MenuMode::Reset() {
  kind_ = Kind::None;
  form_ = nullptr;
  title_ = -1;
  popup_.Close();
}

void MenuMode::OpenBar(Application& app, Form& form, int title, bool by_mouse) {
  Close(app);
  const auto& bar = form.MenuBar();
  if (title < 0 || title >= static_cast<int>(bar.size()))
    return;
  MenuItem& heading = *bar[title];
  if (!heading.Enabled())
    return;
  if (heading.Items().empty()) {
    // A title without items is a command of its own.
    app.PaintNow();
    Fire(heading.OnClick);
    return;
  }
  std::vector<PopupEntry> entries;
  for (const auto& item : heading.Items()) {
    entries.push_back(PopupEntry{item->Caption(), "", item->Enabled()});
  }
  kind_ = Kind::MenuBar;
  form_ = &form;
  title_ = title;
  // Below the menu bar; upwards where the screen (or the status line) would
  // cut it off.
  const int menu_row = form.Layout().menu_row;
  const int height = static_cast<int>(entries.size()) + 2;
  int row = menu_row + 1;
  if (row + height > app.DesktopSize().rows)
    row = std::max(0, menu_row - height);
  popup_.Open(row, MenuTitles(form)[title].col, std::move(entries));
  held_ = by_mouse;
  app.PaintLater();
}

void MenuMode::OpenWindowMenu(Application& app, Form& form, bool by_mouse) {
  Close(app);
  if (!form.ControlBox())
    return;
  std::vector<PopupEntry> entries = WindowMenuEntries(app, form);
  const Rect bounds = form.Bounds();
  int row = bounds.top + 1;
  const int height = static_cast<int>(entries.size()) + 2;
  // An icon on the bottom row opens its menu upwards.
  if (row + height > app.DesktopSize().rows)
    row = std::max(0, bounds.top - height);
  kind_ = Kind::WindowMenu;
  form_ = &form;
  title_ = -1;
  popup_.Open(row, bounds.left, std::move(entries));
  held_ = by_mouse;
  app.PaintLater();
}

void MenuMode::Close(Application& app) {
  Reset();
  held_ = false;
  app.PaintLater();
}

int MenuMode::OpenTitleOf(const Form& form) const {
  return kind_ == Kind::MenuBar && form_ == &form ? title_ : -1;
}

void MenuMode::LetGo(const Form& form) {
  if (form_ == &form) {
    Reset();
    held_ = false;
  }
}

void MenuMode::Choose(Application& app, int entry) {
  Form* form = form_;
  if (!form)
    return;
  if (kind_ == Kind::WindowMenu) {
    const std::optional<WindowCommand> command = WindowMenuCommand(entry);
    if (!command)
      return;
    Close(app);
    app.PaintNow();
    RunWindowCommand(app, *form, *command);
    return;
  }
  if (title_ < 0)
    return;
  const auto& items = form->MenuBar()[title_]->Items();
  if (entry < 0 || entry >= static_cast<int>(items.size()))
    return;
  MenuItem& item = *items[entry];
  if (!item.Enabled())
    return;
  Close(app);
  app.PaintNow();
  Fire(item.OnClick);
}

bool MenuMode::HandleKey(Application& app, const KeyEvent& key) {
  if (!IsOpen())
    return false;
  const bool bar = kind_ == Kind::MenuBar;
  switch (key.key) {
    case Key::Escape:
    case Key::F9:
    case Key::F10:
      Close(app);
      break;
    case Key::Left:
    case Key::Right:
      if (bar) {
        const int n = static_cast<int>(form_->MenuBar().size());
        const int next = (title_ + (key.key == Key::Left ? n - 1 : 1)) % n;
        OpenBar(app, *form_, next, false);
      }
      break;
    case Key::Up:
      popup_.MoveHighlight(-1);
      break;
    case Key::Down:
      popup_.MoveHighlight(1);
      break;
    case Key::Enter:
      Choose(app, popup_.Highlight());
      return true;
    case Key::Char: {
      if (key.alt && bar) {
        const auto& titles = form_->MenuBar();
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
          if (SameAccessKey(titles[i]->AccessKey(), key.ch)) {
            OpenBar(app, *form_, i, false);
            return true;
          }
        }
      }
      const int entry = popup_.EntryWithKey(key.ch);
      if (entry >= 0) {
        Choose(app, entry);
        return true;
      }
      break;
    }
    default:
      break;
  }
  app.PaintLater();
  return true;
}

void MenuMode::Press(Application& app, const MouseEvent& mouse) {
  const int entry = popup_.EntryAt(mouse.row, mouse.col);
  if (entry >= 0 || popup_.Box().Contains(mouse.row, mouse.col)) {
    if (entry >= 0 && popup_.Entries()[entry].enabled)
      popup_.SetHighlight(entry);
    held_ = true;
    app.PaintLater();
    return;
  }
  if (kind_ == Kind::MenuBar && form_) {
    if (const int title = MenuTitleAt(*form_, mouse.row, mouse.col); title >= 0) {
      if (title == title_) {
        Close(app);
      } else {
        OpenBar(app, *form_, title, true);
        // The release belongs to the menu bar, also when that title was a
        // command of its own and opened nothing.
        held_ = true;
      }
      return;
    }
  }
  // A click anywhere else closes the menu, and does nothing more.
  Close(app);
}

bool MenuMode::HandleMouse(Application& app, const MouseEvent& mouse, bool /*double_click*/) {
  if (held_) {
    const int entry = popup_.EntryAt(mouse.row, mouse.col);
    const bool live = entry >= 0 && popup_.Entries()[entry].enabled;
    if (mouse.action == MouseAction::Drag && live) {
      popup_.SetHighlight(entry);
      app.PaintLater();
    }
    if (mouse.action == MouseAction::Release) {
      held_ = false;
      if (live)
        Choose(app, entry);
    }
    return true;
  }
  if (!IsOpen())
    return false;
  // Drags and releases of a press made elsewhere, and the wheel, do nothing.
  if (mouse.action == MouseAction::Press)
    Press(app, mouse);
  return true;
}

}  // namespace toolkit
