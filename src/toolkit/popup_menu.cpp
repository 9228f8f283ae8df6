/*
 * Lays out, searches and draws a framed list of entries. Open fixes the place and the inner width,
 * from which Box derives the frame that EntryAt and Paint share. Entry i sits on row row_ + 1 + i,
 * and both must keep to that for a click to hit what is drawn.
 */
#include "toolkit/popup_menu.h"

#include <algorithm>

#include "toolkit/text_layout.h"

namespace toolkit {

void PopupMenu::Open(int row, int col, std::vector<PopupEntry> entries) {
  entries_ = std::move(entries);
  row_ = row;
  col_ = col;
  width_ = 0;
  for (const PopupEntry& e : entries_) {
    // One blank goes on each side of the caption, and a hint adds a gap of two: a caption of 4
    // cells with a hint of 7 needs 4 + 2 + 7 + 2 = 15.
    int w = DisplayWidth(ParseAccessKey(e.caption).text) + 2;
    if (!e.hint.empty())
      w += DisplayWidth(e.hint) + 2;
    width_ = std::max(width_, w);
  }
  open_ = true;
  highlight_ = -1;
  MoveHighlight(1);
}

Rect PopupMenu::Box() const {
  return Rect{row_, col_, static_cast<int>(entries_.size()) + 2, width_ + 2};
}

void PopupMenu::MoveHighlight(int delta) {
  const int n = static_cast<int>(entries_.size());
  if (n == 0)
    return;
  int i = highlight_;
  for (int step = 0; step < n; ++step) {
    // From -1, a step down starts at 0 and a step up at n - 1. Adding n keeps the remainder from
    // going negative: with 4 entries, up from 0 gives (0 - 1 + 4) % 4 = 3.
    i = i < 0 ? (delta > 0 ? 0 : n - 1) : (i + delta + n) % n;
    if (entries_[i].enabled) {
      highlight_ = i;
      return;
    }
  }
}

int PopupMenu::EntryAt(int row, int col) const {
  const Rect box = Box();
  if (!open_ || !box.Contains(row, col))
    return -1;
  const int index = row - row_ - 1;
  if (index < 0 || index >= static_cast<int>(entries_.size()))
    return -1;
  if (col == box.left || col == box.right() - 1)
    return -1;
  return index;
}

int PopupMenu::EntryWithKey(char32_t key) const {
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    if (entries_[i].enabled && SameAccessKey(ParseAccessKey(entries_[i].caption).key, key)) {
      return i;
    }
  }
  return -1;
}

void PopupMenu::Paint(Canvas& screen, bool has_colours) const {
  if (!open_)
    return;
  const Style normal{0, 7};
  const Rect box = Box();
  screen.Fill(box, normal);
  screen.Frame(box, false, normal);
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const PopupEntry& e = entries_[i];
    Style style = e.enabled ? normal : Disabled(normal, has_colours);
    if (i == highlight_)
      style = Highlighted(style, has_colours);
    const int row = row_ + 1 + i;
    screen.Fill(Rect{row, col_ + 1, 1, width_}, style);
    const Style key = e.enabled ? AccessKeyStyle(style, has_colours) : style;
    screen.Caption(row, col_ + 2, e.caption, style, key, width_ - 1);
    if (!e.hint.empty()) {
      const int w = DisplayWidth(e.hint);
      screen.Text(row, col_ + 1 + width_ - 1 - w, e.hint, style, w);
    }
  }
}

}  // namespace toolkit
