// A window's layout as plain data: the window, its controls and its menus,
// in the order and with the settings of its layout table.
#pragma once

#include <string>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/geometry.h"

namespace toolkit {

enum class Align { Left, Right, Center };
enum class ControlKind { CommandButton, Label, TextBox, FileListBox };

struct ControlRow {
  ControlKind kind = ControlKind::Label;
  std::string name{};
  std::string text{};  // caption (button, label), text (text box), pattern (file list box)
  Rect rect{};         // relative to the client area, border included
  int tab_index = 0;
  bool tab_stop = true;
  bool visible = true;
  bool enabled = true;
  Align align = Align::Left;  // labels
  bool multiline = false;     // text boxes
  bool vscroll = false;
  bool hscroll = false;
  int border = 1;  // text boxes: 0 none, 1 single line
  Colour fg = 0;
  Colour bg = 7;
};

// A menu bar title holds its items; an item has none.
struct MenuRow {
  std::string name{};
  std::string caption{};
  std::vector<MenuRow> items{};
};

struct FormTable {
  std::string name{};
  std::string caption{};
  Rect rect{};  // screen cells, outer size
  BorderStyle border = BorderStyle::FixedSingle;
  bool control_box = true;
  bool min_button = false;
  bool max_button = false;
  std::vector<ControlRow> controls{};
  std::vector<MenuRow> menus{};  // non-empty: the window has a menu bar row
  Colour fg = 0;
  Colour bg = 7;
};

}  // namespace toolkit
