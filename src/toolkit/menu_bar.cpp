// The menu bar of a window and its pull-down menus: opened by F10, Alt
// with a title's access key or a click; arrows move, Enter or an item's key
// chooses, Esc or a click outside closes.
#include "toolkit/application_state.h"
#include "toolkit/text_layout.h"

namespace toolkit {

namespace {

// Enter, an item's key and a mouse release all end here. An entry outside the item list, such as
// -1, or a disabled item returns early and leaves the menu open.
void Choose(Application& app, int entry) {
  OpenMenu& menu = app.state().menu;
  if (menu.kind == OpenMenu::Kind::WindowMenu) {
    ChooseWindowMenuEntry(app, entry);
    return;
  }
  Form* form = menu.form;
  if (!form || menu.title < 0)
    return;
  const auto& items = form->MenuBar()[menu.title]->Items();
  if (entry < 0 || entry >= static_cast<int>(items.size()))
    return;
  MenuItem& item = *items[entry];
  if (!item.Enabled())
    return;
  // The menu closes and the screen is painted before the procedure runs, so the pull-down is not
  // left on the screen meanwhile. CloseMenu resets the state behind menu, so form and title must
  // be read before this; item belongs to the form and stays usable.
  CloseMenu(app);
  app.PaintNow();
  if (item.OnClick) {
    // Runs a copy, so the callable outlives the call even if the procedure assigns a new OnClick.
    const std::function<void()> click = item.OnClick;
    click();
  }
}

}  // namespace

std::vector<MenuTitle> MenuTitles(const Form& form) {
  std::vector<MenuTitle> titles;
  int col = form.Layout().client.left;
  for (const auto& item : form.MenuBar()) {
    // The width counts display cells without the access key marker, plus two. With client.left 1
    // and two captions of 4 cells, the titles start at columns 1 and 7, each 6 wide.
    const int width = DisplayWidth(ParseAccessKey(item->Caption()).text) + 2;
    titles.push_back(MenuTitle{col, width});
    col += width;
  }
  return titles;
}

// Closes the open menu first, so a title out of range or disabled leaves none open. That also
// clears capture.menu, so a mouse press must set it after this call.
void OpenMenuBar(Application& app, Form& form, int title) {
  CloseMenu(app);
  const auto& bar = form.MenuBar();
  if (title < 0 || title >= static_cast<int>(bar.size()))
    return;
  MenuItem& heading = *bar[title];
  if (!heading.Enabled())
    return;
  if (heading.Items().empty()) {
    // A title without items is a command of its own.
    app.PaintNow();
    if (heading.OnClick) {
      const std::function<void()> click = heading.OnClick;
      click();
    }
    return;
  }
  std::vector<PopupEntry> entries;
  for (const auto& item : heading.Items()) {
    entries.push_back(PopupEntry{item->Caption(), "", item->Enabled()});
  }
  OpenMenu& menu = app.state().menu;
  menu.kind = OpenMenu::Kind::MenuBar;
  menu.form = &form;
  menu.title = title;
  menu.popup.Open(form.Layout().menu_row + 1, MenuTitles(form)[title].col, std::move(entries));
  app.Invalidate();
}

void CloseMenu(Application& app) {
  app.state().menu.Reset();
  app.state().capture.menu = false;
  app.Invalidate();
}

bool MenuKey(Application& app, const KeyEvent& key) {
  OpenMenu& menu = app.state().menu;
  if (menu.kind == OpenMenu::Kind::None)
    return false;
  const bool bar = menu.kind == OpenMenu::Kind::MenuBar;
  switch (key.key) {
    case Key::Escape:
    case Key::F10:
      CloseMenu(app);
      break;
    case Key::Left:
    case Key::Right:
      if (bar) {
        const int n = static_cast<int>(menu.form->MenuBar().size());
        // Adding n - 1 steps back without going negative: with 3 titles, Left from 0 gives (0 + 2)
        // % 3 = 2, and Right from 2 gives 0.
        const int next = (menu.title + (key.key == Key::Left ? n - 1 : 1)) % n;
        OpenMenuBar(app, *menu.form, next);
      }
      break;
    case Key::Up:
      menu.popup.MoveHighlight(-1);
      break;
    case Key::Down:
      menu.popup.MoveHighlight(1);
      break;
    case Key::Enter:
      Choose(app, menu.popup.Highlight());
      return true;
    case Key::Char: {
      // With Alt the titles are tried before the items; a letter that matches no title still falls
      // through to the open menu's items.
      if (key.alt && bar) {
        const auto& titles = menu.form->MenuBar();
        for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
          if (SameAccessKey(titles[i]->AccessKey(), key.ch)) {
            OpenMenuBar(app, *menu.form, i);
            return true;
          }
        }
      }
      const int entry = menu.popup.EntryWithKey(key.ch);
      if (entry >= 0) {
        Choose(app, entry);
        return true;
      }
      break;
    }
    default:
      break;
  }
  app.Invalidate();
  // An open menu takes keys it has no use for too, so they don't reach the window behind it.
  return true;
}

void MenuPress(Application& app, const MouseEvent& mouse) {
  Application::State& s = app.state();
  OpenMenu& menu = s.menu;
  const int entry = menu.popup.EntryAt(mouse.row, mouse.col);
  // The box also covers cells without an entry, such as its border: a press there keeps the menu
  // open and holds the mouse.
  if (entry >= 0 || menu.popup.Box().Contains(mouse.row, mouse.col)) {
    if (entry >= 0 && menu.popup.Entries()[entry].enabled)
      menu.popup.SetHighlight(entry);
    s.capture.menu = true;
    app.Invalidate();
    return;
  }
  if (menu.kind == OpenMenu::Kind::MenuBar && menu.form &&
      mouse.row == menu.form->Layout().menu_row) {
    const std::vector<MenuTitle> titles = MenuTitles(*menu.form);
    for (int i = 0; i < static_cast<int>(titles.size()); ++i) {
      if (mouse.col >= titles[i].col && mouse.col < titles[i].col + titles[i].width) {
        if (i == menu.title) {
          CloseMenu(app);
        } else {
          OpenMenuBar(app, *menu.form, i);
          // Set after OpenMenuBar, whose CloseMenu has just cleared it.
          s.capture.menu = true;
        }
        return;
      }
    }
  }
  // A click anywhere else closes the menu, and does nothing more.
  CloseMenu(app);
}

// Away from an enabled entry the last highlight stays.
void MenuDrag(Application& app, const MouseEvent& mouse) {
  OpenMenu& menu = app.state().menu;
  const int entry = menu.popup.EntryAt(mouse.row, mouse.col);
  if (entry >= 0 && menu.popup.Entries()[entry].enabled) {
    menu.popup.SetHighlight(entry);
    app.Invalidate();
  }
}

// A release away from an enabled entry chooses nothing and leaves the menu open, so a plain click
// on a title opens it for the keys.
void MenuRelease(Application& app, const MouseEvent& mouse) {
  Application::State& s = app.state();
  s.capture.menu = false;
  const int entry = s.menu.popup.EntryAt(mouse.row, mouse.col);
  if (entry >= 0 && s.menu.popup.Entries()[entry].enabled)
    Choose(app, entry);
}

}  // namespace toolkit
