// Composes the screen: the desktop, then every visible window bottom to
// top (frame, caption, buttons, menu bar, controls), then the open menu.
#include <algorithm>

#include "toolkit/application_state.h"
#include "toolkit/canvas.h"
#include "toolkit/text_layout.h"

namespace toolkit {

namespace {

constexpr char32_t kControlBoxGlyph = U'\u25A0';  // [■]
constexpr char32_t kMinimizeGlyph = U'\u25BC';    // [▼]
constexpr char32_t kMaximizeGlyph = U'\u25B2';    // [▲]
constexpr char32_t kRestoreGlyph = U'\u2195';     // [↕]

// Takes the three cells from col on, the width TitleButtonsOf sets aside for each button and
// PaintTitle steps over.
void Button(Canvas& screen, int row, int col, char32_t glyph, Style style) {
  screen.Put(row, col, U'[', style);
  screen.Put(row, col + 1, glyph, style);
  screen.Put(row, col + 2, U']', style);
}

// A minimized window is its Bounds() rectangle filled in one style, with a bracket at either end
// of the top row. The caption gets the box.width - 2 columns between them and is drawn as parsed
// plain text, so its access key is not set apart.
void PaintIcon(Canvas& screen, const Form& form, bool active, bool colours) {
  const Style normal{form.fg(), form.bg()};
  const Style style = active ? Highlighted(normal, colours) : normal;
  const Rect box = form.Bounds();
  screen.Fill(box, style);
  screen.Put(box.top, box.left, U'[', style);
  screen.Put(box.top, box.right() - 1, U']', style);
  screen.Text(box.top, box.left + 1, ParseAccessKey(form.Caption()).text, style, box.width - 2);
}

// Draws the buttons first, each narrowing the free span, then fits the caption into what is left.
// With outer.left 0, width 20 and all three buttons, the span runs from column 4 up to but not
// including 13, so room is 7. A caption 7 cells wide would be centred at column 6, is pushed to 5,
// and has its blanks at 4 and 12.
void PaintTitle(Canvas& screen, const Form& form, const FrameLayout& layout, Style frame,
                bool active, bool colours) {
  const Rect& outer = layout.outer;
  const int row = layout.caption_row;
  const TitleButtons buttons = TitleButtonsOf(form);
  int free_left = outer.left + 1;
  int free_right = outer.right() - 1;  // one past the last free column
  if (buttons.control_box >= 0) {
    Button(screen, row, buttons.control_box, kControlBoxGlyph, frame);
    free_left = buttons.control_box + 3;
  }
  if (buttons.maximize >= 0) {
    const bool maximized = form.State() == WindowState::Maximized;
    Button(screen, row, buttons.maximize, maximized ? kRestoreGlyph : kMaximizeGlyph, frame);
    free_right = buttons.maximize;
  }
  if (buttons.minimize >= 0) {
    Button(screen, row, buttons.minimize, kMinimizeGlyph, frame);
    free_right = buttons.minimize;
  }
  const AccessKeyText caption = ParseAccessKey(form.Caption());
  const int width = DisplayWidth(caption.text);
  const int room = free_right - free_left - 2;  // a blank either side
  if (width == 0 || room <= 0)
    return;
  const int shown = std::min(width, room);
  // Centred in the row; pushed aside by the buttons when it would cover them.
  int start = outer.left + (outer.width - shown) / 2;
  // The limits cannot cross, which std::clamp requires: shown is at most room, so free_right - 1 -
  // shown is at least free_left + 1.
  start = std::clamp(start, free_left + 1, free_right - 1 - shown);
  const Style style = active ? Highlighted(frame, colours) : frame;
  screen.Put(row, start - 1, U' ', style);
  screen.Put(row, start + shown, U' ', style);
  screen.Caption(row, start, form.Caption(), style, style, shown);
}

void PaintMenuBar(Canvas& screen, const Form& form, const FrameLayout& layout, const MenuMode& menu,
                  bool colours) {
  const Style normal{form.fg(), form.bg()};
  const int row = layout.menu_row;
  screen.Fill(Rect{row, layout.client.left, 1, layout.client.width}, normal);
  const std::vector<MenuTitle> titles = MenuTitles(form);
  const Canvas bar = screen.Sub(Rect{row, layout.client.left, 1, layout.client.width});
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const MenuItem& item = *form.MenuBar()[i];
    const bool open = menu.OpenTitleOf(form) == static_cast<int>(i);
    Style style = item.Enabled() ? normal : Disabled(normal, colours);
    if (open)
      style = Highlighted(style, colours);
    // Fill and Caption are not const, so each title is drawn through a copy, which still points at
    // the same buffer and keeps the clip.
    Canvas cell = bar;
    // Title columns are screen columns, while the bar canvas starts at client.left.
    const int col = titles[i].col - layout.client.left;
    cell.Fill(Rect{0, col, 1, titles[i].width}, style);
    cell.Caption(0, col + 1, item.Caption(), style, AccessKeyStyle(style, colours),
                 titles[i].width - 2);
  }
}

// Paints from back to front, so the order matters: the background, the frame and title, the menu
// bar, then the controls in the order of Controls(), where a later one covers an earlier one if
// they overlap.
void PaintWindow(Canvas& screen, Application& app, const Form& form, bool active, bool colours) {
  if (screen.Sub(form.Bounds()).Empty())
    return;  // outside the rows being composed
  if (form.State() == WindowState::Minimized) {
    PaintIcon(screen, form, active, colours);
    return;
  }
  const InputModes& input = app.state().input;
  const Style normal{form.fg(), form.bg()};
  const FrameLayout layout = form.Layout();
  screen.Fill(layout.outer, normal);
  const bool moving = input.move_size.Moves(form);
  const Style frame = moving ? Highlighted(normal, colours) : normal;
  if (HasFrame(form.Border())) {
    screen.Frame(layout.outer, IsDoubleLine(form.Border()), frame);
    PaintTitle(screen, form, layout, frame, active, colours);
  }
  if (layout.menu_row >= 0)
    PaintMenuBar(screen, form, layout, input.menu, colours);

  Canvas client = screen.Sub(layout.client);
  for (const auto& control : form.Controls()) {
    if (!control->Visible())
      continue;
    Canvas area = client.Sub(control->Bounds());
    if (area.Empty())
      continue;
    // A form keeps its focused control while another window is active, but the control is then
    // painted as unfocused.
    const PaintContext context{active && form.FocusedControl() == control.get(), colours};
    control->Paint(area, context);
  }
}

}  // namespace

// Gives the screen column of each button's left bracket. Maximize and minimize are placed from the
// right border inwards, so minimize moves into the outer place when there is no maximize button.
// At outer.left 0 and width 14, the control box is at 1, minimize at 7 and maximize at 10. The
// width limits do not depend on which other buttons exist: at width 13 minimize is left out even
// when it would be the sole button.
TitleButtons TitleButtonsOf(const Form& form) {
  TitleButtons buttons;
  if (!HasFrame(form.Border()))
    return buttons;
  const Rect outer = form.Bounds();
  if (form.ControlBox() && outer.width >= 5)
    buttons.control_box = outer.left + 1;
  int right = outer.right() - 1;
  if (form.MaxButton() && outer.width >= 11) {
    right -= 3;
    buttons.maximize = right;
  }
  if (form.MinButton() && outer.width >= 14) {
    right -= 3;
    buttons.minimize = right;
  }
  return buttons;
}

// Recomposes the rows from top up to but not including bottom. The canvas keeps screen coordinates
// and merely clips to those rows, so windows are painted as for a full screen and the rest of the
// buffer stays as it was. The rows are reset to the desktop first, and without status_hints no
// status line is painted over them.
void ComposeRows(Application& app, CellBuffer& buffer, int top, int bottom,
                 const std::optional<std::vector<KeyHint>>& status_hints) {
  const Rect rows{top, 0, bottom - top, buffer.size().cols};
  Canvas screen(buffer, rows);
  if (screen.Empty())
    return;
  screen.Fill(rows, Style{7, kDesktopColour});
  const bool colours = app.backend().HasColours();
  Form* active = app.ActiveWindow();
  for (Form* form : app.Windows()) {
    if (form->Visible())
      PaintWindow(screen, app, *form, form == active, colours);
  }
  // The popup comes after all windows, so that none of them covers it.
  const MenuMode& menu = app.state().input.menu;
  if (menu.IsOpen() && !screen.Sub(menu.Popup().Box()).Empty())
    menu.Popup().Paint(screen, colours);
  if (status_hints)
    PaintStatusLine(screen, app, *status_hints, colours);
}

CellBuffer ComposeScreen(Application& app) {
  const Size size = app.ScreenSize();
  // A negative screen size becomes zero; ComposeRows then finds its clip empty and returns at
  // once.
  CellBuffer buffer(Size{std::max(size.rows, 0), std::max(size.cols, 0)},
                    Cell{U' ', 7, kDesktopColour, false, false});
  ComposeRows(app, buffer, 0, buffer.size().rows, StatusLineHints(app));
  return buffer;
}

namespace {

// The text cursor of the focused control (a text box has one), where it shows.
std::optional<std::pair<int, int>> FocusedControlCursor(Application& app) {
  const InputModes& input = app.state().input;
  // TextCursor falls back to ParkedCursor in these cases, which has its own place for the menu and
  // for the window being moved.
  if (input.menu.IsOpen() || input.move_size.Active()) {
    return std::nullopt;
  }
  Form* form = app.ActiveWindow();
  if (!form || form->State() == WindowState::Minimized)
    return std::nullopt;
  const Control* focused = form->FocusedControl();
  if (!focused || !focused->Visible())
    return std::nullopt;
  const auto cell = focused->CursorCell();
  if (!cell)
    return std::nullopt;
  const FrameLayout layout = form->Layout();
  // Adds up three origins: the client area on the screen, the control in the client area, the cell
  // in the control. Client top 2, control top 3 and cell row 0 give screen row 5.
  const int row = layout.client.top + focused->Bounds().top + cell->first;
  const int col = layout.client.left + focused->Bounds().left + cell->second;
  const Size screen = app.ScreenSize();
  if (!layout.client.Contains(row, col) || row >= screen.rows || col >= screen.cols || row < 0 ||
      col < 0) {
    return std::nullopt;
  }
  // Hidden when a window in front covers that cell.
  const std::vector<Form*> windows = app.Windows();
  // Windows() runs from bottom to top, as ComposeRows paints it, so the windows after this one are
  // in front. If the form is not in the list the loop must start at end(), as std::next may not
  // step past it.
  auto self = std::find(windows.begin(), windows.end(), form);
  for (auto it = self == windows.end() ? windows.end() : std::next(self); it != windows.end();
       ++it) {
    if ((*it)->Visible() && (*it)->Bounds().Contains(row, col))
      return std::nullopt;
  }
  return std::make_pair(row, col);
}

// Where the focus is when no text cursor shows: the highlighted menu entry,
// the moving window, the focused control (a button's caption, a list's
// selected entry). A screen reader or braille display reads there, and a
// terminal that cannot hide its cursor (vt100) shows it there rather than in
// a corner of the screen.
std::optional<std::pair<int, int>> ParkedCursor(Application& app) {
  const InputModes& input = app.state().input;
  if (input.menu.IsOpen()) {
    const PopupMenu& popup = input.menu.Popup();
    const Rect box = popup.Box();
    // The entries begin one row below the top of the box. A negative highlight counts as the first
    // entry; with the box at row 1, highlight 2 gives row 4.
    return std::make_pair(box.top + 1 + std::max(0, popup.Highlight()), box.left + 1);
  }
  Form* form = app.ActiveWindow();
  if (!form)
    return std::nullopt;
  const Rect bounds = form->Bounds();
  const Control* focused = form->FocusedControl();
  // With no visible control to stand on, the cursor goes to the window's top-left corner.
  if (input.move_size.Active() || form->State() == WindowState::Minimized || !focused ||
      !focused->Visible()) {
    return std::make_pair(bounds.top, bounds.left);
  }
  const FrameLayout layout = form->Layout();
  const auto [row, col] = focused->ParkCell();
  return std::make_pair(layout.client.top + focused->Bounds().top + row,
                        layout.client.left + focused->Bounds().left + col);
}

}  // namespace

// Prefers the real text cursor and falls back to the parked one, which is reported with shown
// false. There is no place at all without an active window or open menu, or when the cell lies
// outside the desktop.
std::optional<CursorPlace> TextCursor(Application& app) {
  std::optional<std::pair<int, int>> cell = FocusedControlCursor(app);
  // Has to be read before the fallback fills cell, or a parked cursor would count as shown.
  const bool shown = cell.has_value();
  if (!cell)
    cell = ParkedCursor(app);
  const Size desktop = app.DesktopSize();
  if (!cell || cell->first < 0 || cell->second < 0 || cell->first >= desktop.rows ||
      cell->second >= desktop.cols) {
    return std::nullopt;
  }
  return CursorPlace{cell->first, cell->second, shown};
}

}  // namespace toolkit
