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

// When the row is too short, the hints of the highest rank go first (the
// focused control's, then Ctrl+F4 Close, which a window's own way out or
// Ctrl+C Exit also names), then the others from the end.
enum class Rank { Kept, CloseKey, FocusedControl };

struct Candidate {
  KeyHint hint;
  Rank rank = Rank::Kept;
};

int Cells(const KeyHint& hint) {
  return DisplayWidth(hint.keys) + 1 + DisplayWidth(hint.action);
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
  // F9 first: the one menu key that desktop terminals (VTE's among them)
  // leave to the program, where they take F10 and Alt+letter for their own
  // menus.
  if (!form.MenuBar().empty())
    hints.push_back({{"F9", "Menu", KeyEvent{.key = Key::F9}}});
  for (const auto& title : form.MenuBar()) {
    const AccessKeyText caption = ParseAccessKey(title->Caption());
    if (title->Enabled() && caption.key != 0) {
      const char32_t key =
          caption.key >= U'a' && caption.key <= U'z' ? caption.key - U'a' + U'A' : caption.key;
      std::string keys = "Alt+";
      ::text::AppendUtf8(keys, key);
      hints.push_back(
          {{keys, caption.text, KeyEvent{.key = Key::Char, .ch = caption.key, .alt = true}}});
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
    hints.push_back({{"Ctrl+F4", "Close"}, Rank::CloseKey});
  if (const Control* focused = form.FocusedControl()) {
    if (focused->CanTakeFocus()) {
      for (KeyHint& own : focused->StatusHints())
        hints.push_back({std::move(own), Rank::FocusedControl});
    }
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

  // What does not fit goes: the highest rank first, each rank from its
  // end, then the rest from the end. The width of each is worked out once.
  const int room = app.ScreenSize().cols - 1;
  std::vector<int> cells;
  int sum = 0;
  for (const Candidate& c : candidates) {
    cells.push_back(Cells(c.hint));
    sum += cells.back();
  }
  auto total = [&] {
    return candidates.empty() ? 0 : sum + kGap * static_cast<int>(candidates.size() - 1);
  };
  auto drop = [&](std::size_t i) {
    sum -= cells[i];
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (const Rank rank : {Rank::FocusedControl, Rank::CloseKey}) {
    for (std::size_t i = candidates.size(); total() > room && i > 0;) {
      --i;
      if (candidates[i].rank == rank)
        drop(i);
    }
  }
  while (total() > room && !candidates.empty())
    drop(candidates.size() - 1);

  std::vector<KeyHint> hints;
  for (Candidate& c : candidates)
    hints.push_back(std::move(c.hint));
  return hints;
}

std::optional<std::vector<KeyHint>> StatusLineHints(Application& app) {
  if (!app.HasStatusLine() || app.Ended() || app.ScreenSize().rows < 2)
    return std::nullopt;
  return StatusHints(app);
}

void PaintStatusLine(Canvas& screen, Application& app, const std::vector<KeyHint>& hints,
                     bool colours) {
  const Size size = app.ScreenSize();
  if (!app.HasStatusLine() || app.Ended() || size.rows < 2)
    return;
  const int row = size.rows - 1;
  const Style normal{0, 7};
  const Style keys = AccessKeyStyle(normal, colours);
  screen.Fill(Rect{row, 0, 1, size.cols}, normal);
  int col = 1;
  for (const KeyHint& hint : hints) {
    col += screen.Text(row, col, hint.keys, keys);
    col += screen.Text(row, col, " " + hint.action, normal);
    col += kGap;
  }
}

std::optional<KeyEvent> StatusLineClick(Application& app, int row, int col) {
  const Size size = app.ScreenSize();
  if (!app.HasStatusLine() || app.Ended() || size.rows < 2 || row != size.rows - 1)
    return std::nullopt;
  // The cells each hint takes, as PaintStatusLine lays them out.
  int start = 1;
  for (const KeyHint& hint : StatusHints(app)) {
    const int width = DisplayWidth(hint.keys) + 1 + DisplayWidth(hint.action);
    if (col >= start && col < start + width)
      return hint.click;
    start += width + kGap;
  }
  return std::nullopt;
}

}  // namespace toolkit
