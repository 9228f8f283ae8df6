/*
 * Plays a script of events and checks to the toolkit and keeps the presented cells in a buffer
 * that can be read back as text. The input calls only queue steps; WaitEvent later takes them from
 * the front and runs the checks it meets on the way to the next event. The simulated clock moves
 * when events are pushed, not when they are delivered, so NowMs may already be far ahead of the
 * stamp on the event being handled.
 */
#include "toolkit/virtual_backend.h"

#include <sstream>
#include <stdexcept>

#include "text/utf8.h"
#include "toolkit/text_layout.h"

namespace toolkit {

VirtualBackend::VirtualBackend(Size size, bool has_colours)
    : size_(size), has_colours_(has_colours), frame_(size) {}

void VirtualBackend::Stamp(Event& event) {
  if (auto* key = std::get_if<KeyEvent>(&event))
    key->time_ms = now_ms_;
  if (auto* mouse = std::get_if<MouseEvent>(&event))
    mouse->time_ms = now_ms_;
}

void VirtualBackend::Push(Event event) {
  // Stamped before the clock moves: with the default clock and gap, the first two events carry
  // 1000 and 2000.
  Stamp(event);
  script_.push_back(std::move(event));
  now_ms_ += gap_ms_;
}

void VirtualBackend::Key(toolkit::Key key, bool shift, bool ctrl, bool alt) {
  KeyEvent event;
  event.key = key;
  event.shift = shift;
  event.ctrl = ctrl;
  event.alt = alt;
  Push(event);
}

void VirtualBackend::Char(char32_t ch, bool alt) {
  KeyEvent event;
  event.key = toolkit::Key::Char;
  event.ch = ch;
  event.alt = alt;
  Push(event);
}

void VirtualBackend::Type(std::string_view utf8) {
  // A combining mark is a glyph of its own here, so it arrives as a separate key event.
  for (const Glyph& glyph : DecodeText(utf8))
    Char(glyph.code_point);
}

void VirtualBackend::Mouse(MouseAction action, int row, int col, MouseButton button) {
  MouseEvent event;
  event.action = action;
  event.button = button;
  event.row = row;
  event.col = col;
  Push(event);
}

void VirtualBackend::Click(int row, int col) {
  const std::int64_t gap = gap_ms_;
  // The short gap applies only after the press; the old gap is back before the release, so
  // whatever follows keeps its usual distance. From 1000: press 1000, release 1010, next event
  // 2010.
  gap_ms_ = 10;
  Mouse(MouseAction::Press, row, col);
  gap_ms_ = gap;
  Mouse(MouseAction::Release, row, col);
}

void VirtualBackend::DoubleClick(int row, int col) {
  const std::int64_t gap = gap_ms_;
  // From 1000 the presses fall at 1000 and 1100 and the releases at 1050 and 1150.
  gap_ms_ = 50;
  Mouse(MouseAction::Press, row, col);
  Mouse(MouseAction::Release, row, col);
  Mouse(MouseAction::Press, row, col);
  gap_ms_ = gap;
  Mouse(MouseAction::Release, row, col);
}

void VirtualBackend::Drag(int from_row, int from_col, int to_row, int to_col) {
  const std::int64_t gap = gap_ms_;
  gap_ms_ = 20;
  Mouse(MouseAction::Press, from_row, from_col);
  // A halfway step, rounded by integer division: a drag from row 2 to row 5 passes row 3.
  Mouse(MouseAction::Drag, (from_row + to_row) / 2, (from_col + to_col) / 2);
  Mouse(MouseAction::Drag, to_row, to_col);
  gap_ms_ = gap;
  Mouse(MouseAction::Release, to_row, to_col);
}

void VirtualBackend::Resize(Size size) {
  // Bypasses Push, so a resize does not move the clock.
  script_.push_back(Event{ResizeEvent{size}});
}

void VirtualBackend::Then(std::function<void()> check) {
  script_.push_back(std::move(check));
}

std::optional<Event> VirtualBackend::WaitEvent(int /*timeout_ms*/) {
  while (!script_.empty()) {
    // Taken off the queue before it runs, so a check may push further steps, and Pending no longer
    // counts the check itself.
    Step step = std::move(script_.front());
    script_.pop_front();
    if (auto* check = std::get_if<std::function<void()>>(&step)) {
      (*check)();
      continue;
    }
    Event event = std::get<Event>(std::move(step));
    if (const auto* resize = std::get_if<ResizeEvent>(&event)) {
      // The size changes on delivery, not when the resize was scripted. The old picture is
      // dropped, and from here PresentChanges accepts only frames of the new size.
      size_ = resize->size;
      frame_ = CellBuffer(size_);
    }
    return event;
  }
  // Never blocks: an empty script returns at once, and InputClosed is then true.
  return std::nullopt;
}

namespace {
// A cell as text: its glyph, then the marks drawn over it.
void AppendCell(std::string& out, const Cell& cell) {
  ::text::AppendUtf8(out, cell.glyph);
  for (const char32_t mark : cell.marks) {
    if (mark == 0)
      break;
    ::text::AppendUtf8(out, mark);
  }
}
}  // namespace

void VirtualBackend::Present(const CellBuffer& frame) {
  frame_ = frame;
  ++presents_;
  ++whole_presents_;
  last_changes_.clear();
}

void VirtualBackend::PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) {
  if (frame.size() != frame_.size()) {
    throw std::logic_error("changes presented to a screen of another size");
  }
  for (const RowSpan& span : changed) {
    // Spans are checked one at a time, so those before a bad one are already copied when this
    // throws, while the count and last_changes_ stay as they were.
    if (!frame.Contains(span.row, span.col) ||
        !frame.Contains(span.row, span.col + span.cols - 1)) {
      throw std::logic_error("a changed span outside the screen");
    }
    for (int col = span.col; col < span.col + span.cols; ++col)
      frame_.at(span.row, col) = frame.at(span.row, col);
  }
  last_changes_ = changed;
  ++presents_;
}

std::string VirtualBackend::Text(int row, int col, int cells) const {
  std::string out;
  // Cells beyond the right edge are cut off without an error, and a row outside the screen gives
  // an empty string.
  for (int c = col; c < col + cells && c < frame_.size().cols; ++c) {
    if (!frame_.Contains(row, c))
      break;
    const Cell& cell = frame_.at(row, c);
    if (cell.continuation)
      continue;
    AppendCell(out, cell);
  }
  return out;
}

std::string VirtualBackend::Row(int row) const {
  return Text(row, 0, frame_.size().cols);
}

std::vector<std::string> VirtualBackend::Rows() const {
  std::vector<std::string> rows;
  for (int r = 0; r < frame_.size().rows; ++r)
    rows.push_back(Row(r));
  return rows;
}

std::string VirtualBackend::Dump() const {
  std::ostringstream out;
  for (int r = 0; r < frame_.size().rows; ++r)
    out << Row(r) << '\n';
  return out.str();
}

std::optional<std::pair<int, int>> VirtualBackend::Find(std::string_view utf8) const {
  for (int r = 0; r < frame_.size().rows; ++r) {
    // Walk the row cell by cell so the column counts cells, not bytes.
    std::string row;
    std::vector<int> column_of_byte;
    for (int c = 0; c < frame_.size().cols; ++c) {
      const Cell& cell = frame_.at(r, c);
      if (cell.continuation)
        continue;
      AppendCell(row, cell);
      // Gives each byte the cell just added the column c. If column 0 holds a three-byte glyph and
      // column 1 an "O", the list is 0, 0, 0, 1, so a match at byte 3 is reported as column 1.
      column_of_byte.resize(row.size(), c);
    }
    // Rows are searched singly, so text running over a row's end is not found.
    const std::size_t at = row.find(utf8);
    if (at != std::string::npos)
      return std::make_pair(r, column_of_byte[at]);
  }
  return std::nullopt;
}

}  // namespace toolkit
