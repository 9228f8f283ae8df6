// A pull-down list of entries in a frame: the menu bar's menus and the
// window menu. It knows its place on the screen, the highlighted entry,
// and how to draw itself; choosing is left to its owner.
#pragma once

#include <string>
#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/geometry.h"

namespace toolkit {

struct PopupEntry {
  std::string caption;  // with its "&" access key
  std::string hint;     // shown at the right, e.g. "Ctrl+F4"
  bool enabled = true;
  friend bool operator==(const PopupEntry&, const PopupEntry&) = default;
};

class PopupMenu {
 public:
  void Open(int row, int col, std::vector<PopupEntry> entries);
  void Close() { open_ = false; }
  bool IsOpen() const { return open_; }

  const std::vector<PopupEntry>& Entries() const { return entries_; }
  Rect Box() const;  // screen cells, frame included
  int Highlight() const { return highlight_; }
  void SetHighlight(int index) { highlight_ = index; }
  // Moves the highlight over the enabled entries, wrapping around.
  void MoveHighlight(int delta);
  int EntryAt(int row, int col) const;   // -1: none
  int EntryWithKey(char32_t key) const;  // -1: none

  void Paint(Canvas& screen, bool has_colours) const;

 private:
  bool open_ = false;
  int row_ = 0;
  int col_ = 0;
  int width_ = 0;  // inner width
  int highlight_ = -1;
  std::vector<PopupEntry> entries_;
};

}  // namespace toolkit
