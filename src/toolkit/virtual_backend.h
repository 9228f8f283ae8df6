// A screen in memory for the tests: scripted keys, mouse and resize events
// with timestamps from a clock of its own, and the presented frame read back
// as text rows, cells and colours.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "toolkit/backend.h"

namespace toolkit {

class VirtualBackend : public Backend {
 public:
  explicit VirtualBackend(Size size = {25, 80}, bool has_colours = true);

  // ---- Script ----
  // Every pushed event is stamped with the clock, which then moves on by
  // the gap (default one second, so separate clicks never pair up).
  void Push(Event event);
  void Key(toolkit::Key key, bool shift = false, bool ctrl = false, bool alt = false);
  void Char(char32_t ch, bool alt = false);
  // One Char per character, read as the toolkit reads text (UTF-8, else
  // code page 437).
  void Type(std::string_view utf8);
  void Alt(char32_t letter) { Char(letter, true); }
  void Mouse(MouseAction action, int row, int col, MouseButton button = MouseButton::Left);
  void Click(int row, int col);                                   // press and release
  void DoubleClick(int row, int col);                             // two clicks 100 ms apart
  void Drag(int from_row, int from_col, int to_row, int to_col);  // press, drag, release
  void Resize(Size size);
  // Runs the check when the event loop reaches this point of the script,
  // e.g. to look at the screen while a modal window is shown.
  void Then(std::function<void()> check);
  void SetGap(std::int64_t ms) { gap_ms_ = ms; }
  void AdvanceClock(std::int64_t ms) { now_ms_ += ms; }
  std::size_t Pending() const { return script_.size(); }

  // ---- Screen ----
  const CellBuffer& Frame() const { return frame_; }
  const Cell& CellAt(int row, int col) const { return frame_.at(row, col); }
  // A row as UTF-8 text, the right halves of wide glyphs left out.
  std::string Row(int row) const;
  std::string Text(int row, int col, int cells) const;
  std::vector<std::string> Rows() const;
  std::string Dump() const;  // all rows, one per line, for failure messages
  // The first (row, col) where the text appears, if it does.
  std::optional<std::pair<int, int>> Find(std::string_view utf8) const;
  // The text cursor, where it shows.
  std::optional<std::pair<int, int>> Cursor() const {
    if (!cursor_ || !cursor_->shown)
      return std::nullopt;
    return std::make_pair(cursor_->row, cursor_->col);
  }
  // Where the cursor stands, shown or hidden.
  std::optional<CursorPlace> PlacedCursor() const { return cursor_; }
  int PresentCount() const { return presents_; }  // whole frames and changes alike
  int WholePresentCount() const { return whole_presents_; }
  // The spans of the last PresentChanges.
  const std::vector<RowSpan>& LastChanges() const { return last_changes_; }

  // ---- Backend ----
  Size ScreenSize() const override { return size_; }
  void Present(const CellBuffer& frame) override;
  // Takes only the cells of the spans, so that a span left out shows as the
  // old cells there.
  void PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) override;
  void SetCursor(std::optional<CursorPlace> place) override { cursor_ = place; }
  std::optional<Event> WaitEvent(int timeout_ms) override;
  bool HasColours() const override { return has_colours_; }
  void Suspend() override { ++suspends_; }
  int Suspends() const { return suspends_; }
  std::int64_t NowMs() const override { return now_ms_; }
  bool InputClosed() const override { return script_.empty(); }

 private:
  using Step = std::variant<Event, std::function<void()>>;
  void Stamp(Event& event);

  Size size_;
  bool has_colours_;
  CellBuffer frame_;
  std::optional<CursorPlace> cursor_;
  std::deque<Step> script_;
  std::int64_t now_ms_ = 1000;
  std::int64_t gap_ms_ = 1000;
  int presents_ = 0;
  int whole_presents_ = 0;
  std::vector<RowSpan> last_changes_;
  int suspends_ = 0;
};

}  // namespace toolkit
