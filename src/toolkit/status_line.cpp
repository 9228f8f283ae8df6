// The status line on the screen's bottom row: the keys that work now, for
// the active window or for the menu or move in progress. People look there
// first when they do not know the way out.
#include <optional>
#include <string>
#include <vector>

#include "text/utf8.h"
#include "toolkit/application_state.h"
#include "toolkit/text_layout.h"

namespace toolkit {

namespace {

constexpr int kGap = 2;  // blanks between two hints

struct Candidate {
  KeyHint hint;
  bool optional = false;  // the first to go when the row is too short
};

int Cells(const Candidate& c) {
  return DisplayWidth(c.hint.keys) + 1 + DisplayWidth(c.hint.action);
}

std::vector<Candidate> MenuHints(const MenuMode& menu) {
  std::vector<Candidate> hints{{{"Up Down", "Select"}}};
  if (!menu.IsWindowMenu())
    hints.push_back({{"Left Right", "Menus"}});
  hints.push_back({{"Enter", "Choose"}});
  hints.push_back({{"Esc", "Close"}});
  return hints;
}

std::vector<Candidate> MoveSizeHints(const MoveSizeMode& move_size) {
  const std::string what = move_size.Sizes() ? "Size" : "Move";
  if (move_size.Dragging())
    return {{{"Drag", what}}, {{"Release", "Keep"}}};
  return {{{"Arrows", what}}, {{"Enter", "Keep"}}, {{"Esc", "Cancel"}}};
}

std::vector<Candidate> WindowHints(const Form& form) {
  std::vector<Candidate> hints;
  if (form.State() == WindowState::Minimized) {
    hints.push_back({{"Enter", "Restore"}});
    if (form.ControlBox())
      hints.push_back({{"Alt+Space", "Window menu"}});
    return hints;
  }
  for (const auto& title : form.MenuBar()) {
    const AccessKeyText caption = ParseAccessKey(title->Caption());
    if (title->Enabled() && caption.key != 0) {
      const char32_t key =
          caption.key >= U'a' && caption.key <= U'z' ? caption.key - U'a' + U'A' : caption.key;
      std::string keys = "Alt+";
      ::text::AppendUtf8(keys, key);
      hints.push_back({{keys, caption.text}});
    }
  }
  int tab_stops = 0;
  for (const Control* control : form.TabOrder())
    tab_stops += control->TabStop() && control->CanTakeFocus() ? 1 : 0;
  if (tab_stops > 1)
    hints.push_back({{"Tab", "Next"}});
  for (const KeyHint& own : form.KeyHints())
    hints.push_back({own});
  if (form.ControlBox())
    hints.push_back({{"Ctrl+F4", "Close"}});
  if (const Control* focused = form.FocusedControl()) {
    if (std::optional<KeyHint> own = focused->StatusHint())
      hints.push_back({*own, true});
  }
  return hints;
}

}  // namespace

std::vector<KeyHint> StatusHints(Application& app) {
  const InputModes& input = app.state().input;
  std::vector<Candidate> candidates;
  if (input.menu.IsOpen()) {
    candidates = MenuHints(input.menu);
  } else if (input.move_size.Active()) {
    candidates = MoveSizeHints(input.move_size);
  } else if (const Form* form = app.ActiveWindow()) {
    candidates = WindowHints(*form);
  }
  candidates.push_back({{"Ctrl+C", "Exit"}});

  // What does not fit goes: the optional hints first, then from the end.
  const int room = app.ScreenSize().cols - 1;
  auto total = [&] {
    int cells = 0;
    for (const Candidate& c : candidates)
      cells += (cells > 0 ? kGap : 0) + Cells(c);
    return cells;
  };
  for (auto it = candidates.begin(); total() > room && it != candidates.end();) {
    it = it->optional ? candidates.erase(it) : std::next(it);
  }
  while (total() > room && !candidates.empty())
    candidates.pop_back();

  std::vector<KeyHint> hints;
  for (Candidate& c : candidates)
    hints.push_back(std::move(c.hint));
  return hints;
}

void PaintStatusLine(Canvas& screen, Application& app, bool colours) {
  const Size size = app.ScreenSize();
  if (!app.HasStatusLine() || app.Ended() || size.rows < 2)
    return;
  const int row = size.rows - 1;
  const Style normal{0, 7};
  const Style keys = AccessKeyStyle(normal, colours);
  screen.Fill(Rect{row, 0, 1, size.cols}, normal);
  int col = 1;
  for (const KeyHint& hint : StatusHints(app)) {
    col += screen.Text(row, col, hint.keys, keys);
    col += screen.Text(row, col, " " + hint.action, normal);
    col += kGap;
  }
}

}  // namespace toolkit
