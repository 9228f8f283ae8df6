/*
 * Lists the names that platform::ListFiles returns for a directory and pattern, and lets keys and
 * mouse move one selection through them. Changes of path or pattern and refreshes meet in Reload,
 * which replaces items_, looks the old selection up again by name and repaints. Input that picks
 * an entry goes through Select, which scrolls it into view and fires OnClick. selected_ and top_
 * are indexes into items_, so whatever replaces items_ has to bring both back into range.
 */
#include "toolkit/controls/file_list_box.h"

#include <algorithm>

#include "platform/directory_listing.h"
#include "toolkit/canvas.h"
#include "toolkit/event_procedure.h"
#include "toolkit/names.h"
#include "toolkit/text_layout.h"

namespace toolkit {

// The table row's text serves as the pattern here; nothing is read until a path is set.
FileListBox::FileListBox(Form& form, const ControlRow& table)
    : Control(form, table), pattern_(table.text) {}

void FileListBox::SetPath(std::string directory) {
  SetPath(std::move(directory), site_);
}

void FileListBox::SetPath(std::string directory, platform::Site site) {
  // The same directory again keeps the selection; another one starts afresh.
  const bool same = path_set_ && directory == path_;
  // The comparison has to come before this move, which takes the string out of directory.
  path_ = std::move(directory);
  path_set_ = true;
  Reload(site, same);
}

void FileListBox::SetPattern(std::string pattern) {
  pattern_ = std::move(pattern);
  if (path_set_)
    Reload(site_, true);
}

void FileListBox::Refresh() {
  Refresh(site_);
}

void FileListBox::Refresh(platform::Site site) {
  // Until a path is set the list shows nothing and reads nothing.
  if (path_set_) {
    Reload(site, true);
  } else {
    PaintNow();
  }
}

void FileListBox::Reload(platform::Site site, bool keep_selection) {
  // Remembered by name, because the same index may stand for another file in the new listing.
  const std::string selected = FileName();
  // Throws before anything changes when the directory cannot be listed.
  std::vector<std::string> listed = platform::ListFiles(path_, pattern_, site);
  // An empty std::function tests false, so without a filter every listed name stays.
  if (keep_) {
    std::erase_if(listed, [this](const std::string& name) { return !keep_(name); });
  }
  items_ = std::move(listed);
  // A name that is no longer listed leaves nothing selected. OnClick is not fired for a selection
  // changed by a reload.
  selected_ = -1;
  if (keep_selection && !selected.empty()) {
    auto it = std::find(items_.begin(), items_.end(), selected);
    if (it != items_.end())
      selected_ = static_cast<int>(it - items_.begin());
  }
  // A shorter listing can leave top_ too far down: with 10 rows and top_ at 20, a new listing of
  // 12 names brings it back to 2.
  top_ = std::clamp(top_, 0, MaxTop());
  KeepSelectionInView();
  PaintNow();
}

std::string FileListBox::FileName() const {
  if (selected_ < 0 || selected_ >= static_cast<int>(items_.size()))
    return "";
  return items_[selected_];
}

// A selection made by the program counts as the user's, so it fires OnClick too.
void FileListBox::SetListIndex(int index) {
  Select(index, true);
}

// The two rows taken off are the top and bottom of the frame.
int FileListBox::VisibleRows() const {
  return std::max(0, Bounds().height - 2);
}

// Three columns are the least that hold both sides of the frame and the bar between them.
bool FileListBox::ShowsScrollBar() const {
  return static_cast<int>(items_.size()) > VisibleRows() && Bounds().width >= 3;
}

void FileListBox::Select(int index, bool user) {
  if (items_.empty())
    index = -1;
  // With three entries the range is -1 to 2: 7 selects entry 2, and -5 clears the selection.
  index = std::clamp(index, -1, static_cast<int>(items_.size()) - 1);
  if (index == selected_)
    return;
  selected_ = index;
  KeepSelectionInView();
  // OnClick comes after this, so its procedure finds the selection and the view already settled.
  Invalidate();
  if (user)
    Fire(OnClick);
}

// Scrolls no further than needed: with 5 rows, top_ at 0 and entry 7 selected, top_ becomes 3 and
// entry 7 stands on the bottom row.
void FileListBox::KeepSelectionInView() {
  const int rows = VisibleRows();
  if (selected_ < 0 || rows <= 0)
    return;
  if (selected_ < top_)
    top_ = selected_;
  if (selected_ >= top_ + rows)
    top_ = selected_ - rows + 1;
}

int FileListBox::MaxTop() const {
  return std::max(0, static_cast<int>(items_.size()) - VisibleRows());
}

void FileListBox::ScrollBy(int rows) {
  top_ = std::clamp(top_ + rows, 0, MaxTop());
  Invalidate();
}

bool FileListBox::HandleKey(const KeyEvent& key) {
  if (key.alt || key.ctrl)
    return false;
  // This is -1 for an empty list; Select then turns any index into -1, so the movement keys need
  // no check of their own.
  const int last = static_cast<int>(items_.size()) - 1;
  // One row less than the view, so that a page keeps one entry of the last one in sight; at least
  // 1, so that the key still moves in a tiny box.
  const int page = std::max(1, VisibleRows() - 1);
  const int current = selected_;
  switch (key.key) {
    case Key::Enter:
      // Fired even when nothing is selected, so the procedure may find FileName() empty.
      Fire(OnDblClick);
      return true;
    case Key::Up:
      Select(current < 0 ? 0 : std::max(0, current - 1), true);
      return true;
    case Key::Down:
      Select(current < 0 ? 0 : std::min(last, current + 1), true);
      return true;
    case Key::Home:
      Select(0, true);
      return true;
    case Key::End:
      Select(last, true);
      return true;
    case Key::PageUp:
      Select(current < 0 ? 0 : std::max(0, current - page), true);
      return true;
    case Key::PageDown:
      // With nothing selected, the page is counted from the first entry.
      Select(current < 0 ? std::min(last, page) : std::min(last, current + page), true);
      return true;
    case Key::Char: {
      // A letter selects the next entry that starts with it.
      if (key.ch >= 128 || key.ch <= 32 || items_.empty())
        return false;
      const char32_t wanted = LowerAscii(key.ch);
      const int n = static_cast<int>(items_.size());
      // Starts after the current entry and comes round to it last: with 4 entries and current 2
      // the order is 3, 0, 1, 2. Repeating a letter thus walks through its matches.
      for (int step = 1; step <= n; ++step) {
        const int i = (current + step) % n;  // current is -1 when none is selected
        if (!items_[i].empty() && LowerAscii(static_cast<unsigned char>(items_[i][0])) == wanted) {
          Select(i, true);
          break;
        }
      }
      return true;
    }
    default:
      return false;
  }
}

void FileListBox::HandleMouse(const ControlMouse& mouse) {
  const int rows = VisibleRows();
  if (mouse.action == MouseAction::WheelUp || mouse.action == MouseAction::WheelDown) {
    ScrollBy(mouse.action == MouseAction::WheelUp ? -1 : 1);
    return;
  }
  const int r = mouse.row - 1;
  // Asked before any test of position, so a held thumb follows the mouse off the bar and any other
  // event lets go of it. Drag writes top_ itself.
  if (scroll_bar_.Drag(mouse, r, rows, MaxTop(), top_)) {
    Invalidate();
    return;
  }
  if (mouse.action != MouseAction::Press && mouse.action != MouseAction::Drag)
    return;
  if (ShowsScrollBar() && mouse.col == Bounds().width - 2 && mouse.action == MouseAction::Press) {
    // Press returns 0 when it takes hold of the thumb, and the view then stays where it is.
    ScrollBy(scroll_bar_.Press(r, rows, top_, MaxTop()));
    return;
  }
  if (!mouse.inside || r < 0 || r >= rows || mouse.col <= 0 || mouse.col >= Bounds().width - 1) {
    return;
  }
  const int index = top_ + r;
  if (index >= static_cast<int>(items_.size()))
    return;
  // Selecting first lets the OnDblClick procedure see the entry under the mouse. A drag across the
  // rows selects each entry it reports.
  Select(index, true);
  if (mouse.action == MouseAction::Press && mouse.double_click)
    Fire(OnDblClick);
}

std::vector<KeyHint> FileListBox::StatusHints() const {
  std::vector<KeyHint> hints{{"Up Down", "Select"}};
  if (OnDblClick)
    hints.push_back({"Enter", enter_hint_});
  return hints;
}

// Falls back to the first row when the selection is scrolled out of view or there is none.
std::pair<int, int> FileListBox::ParkCell() const {
  const int row = selected_ - top_;
  return {row >= 0 && row < VisibleRows() ? 1 + row : 1, 1};
}

int FileListBox::ThumbRow() const {
  return ScrollBar::ThumbRow(VisibleRows(), top_, MaxTop());
}

void FileListBox::Paint(Canvas& canvas, const PaintContext& context) const {
  const bool colours = context.has_colours;
  const Style style = BaseStyle(context);
  const Rect all{0, 0, canvas.height(), canvas.width()};
  canvas.Fill(all, style);
  canvas.Frame(all, false, context.focused ? Highlighted(style, colours) : style);
  const int rows = VisibleRows();
  const int text_width = canvas.width() - 2 - (ShowsScrollBar() ? 1 : 0);
  for (int r = 0; r < rows; ++r) {
    const int index = top_ + r;
    if (index >= static_cast<int>(items_.size()))
      break;
    const bool selected = index == selected_;
    const Style row_style = selected ? Highlighted(style, colours) : style;
    // Fills the whole row first, so the highlight reaches past the end of a short name.
    if (selected)
      canvas.Fill(Rect{1 + r, 1, 1, text_width}, row_style);
    canvas.Text(1 + r, 1, items_[index], row_style, text_width);
  }
  if (ShowsScrollBar() && rows > 0) {
    canvas.VerticalScrollBar(1, canvas.width() - 2, rows, ThumbRow(), style);
  }
}

}  // namespace toolkit
