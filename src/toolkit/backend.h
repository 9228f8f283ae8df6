// The seam between the toolkit and whatever shows its cells: the terminal
// (ncursesw) in the program, a virtual screen in the tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace toolkit {

// Colours are numbers of the 16-colour DOS palette: 0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 bright.
using Colour = std::uint8_t;

// Combining marks one cell carries after its glyph: as many as the curses
// library takes in one cell beside the spacing character.
inline constexpr int kMaxMarks = 4;

struct Cell {
  char32_t glyph = U' ';  // a Unicode scalar; never a control character
  Colour fg = 0;
  Colour bg = 7;
  bool reverse = false;       // focus and highlight on terminals without colour
  bool continuation = false;  // right half of a wide glyph drawn in the cell before
  // Marks drawn over the glyph (an accent, a vowel sign), in text order; the
  // first 0 ends them.
  std::array<char32_t, kMaxMarks> marks{};
  // On terminals without colour: access keys are underlined, greyed items dim.
  bool underline = false;
  bool dim = false;
  // Always 0: with them a cell has no padding, and two cells compare as
  // one block of memory (a paint compares thousands).
  std::uint8_t spare[2] = {};
  friend bool operator==(const Cell& a, const Cell& b) {
    return std::memcmp(&a, &b, sizeof(Cell)) == 0;
  }
};
static_assert(std::has_unique_object_representations_v<Cell>);

struct Size {
  int rows = 0;
  int cols = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A full frame of cells, row-major, rows x cols.
class CellBuffer {
 public:
  CellBuffer() = default;
  explicit CellBuffer(Size size, Cell fill = Cell{})
      : size_(size), cells_(size.rows * size.cols, fill) {}
  Size size() const { return size_; }
  bool Contains(int row, int col) const {
    return row >= 0 && col >= 0 && row < size_.rows && col < size_.cols;
  }
  Cell& at(int row, int col) { return cells_[row * size_.cols + col]; }
  const Cell& at(int row, int col) const { return cells_[row * size_.cols + col]; }
  friend bool operator==(const CellBuffer&, const CellBuffer&) = default;

 private:
  Size size_;
  std::vector<Cell> cells_;
};

enum class Key {
  Char,  // a printable character in KeyEvent::ch
  Enter,
  Escape,
  Tab,
  BackTab,
  Backspace,
  Delete,
  Insert,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct KeyEvent {
  Key key = Key::Char;
  char32_t ch = 0;  // for Key::Char (with alt set for Alt+letter)
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  std::int64_t time_ms = 0;
};

enum class MouseAction { Press, Release, Drag, WheelUp, WheelDown };
enum class MouseButton { None, Left, Middle, Right };

struct MouseEvent {
  MouseAction action = MouseAction::Press;
  MouseButton button = MouseButton::Left;
  int row = 0;  // screen cell, counted from 0
  int col = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  std::int64_t time_ms = 0;  // monotonic; the toolkit detects double clicks from it
};

// The cells [col, col + cols) of a row.
struct RowSpan {
  int row = 0;
  int col = 0;
  int cols = 0;
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

struct ResizeEvent {
  Size size;
};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent>;

// Where the terminal's cursor stands once the screen is updated. Screen
// readers and braille displays follow it, shown or hidden, so it stands on
// whatever has the focus; it shows only where the focus takes typing.
struct CursorPlace {
  int row = 0;
  int col = 0;
  bool shown = false;  // a text cursor (a text box's); else hidden where the terminal can hide it
  friend bool operator==(const CursorPlace&, const CursorPlace&) = default;
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Size ScreenSize() const = 0;
  // Shows the frame; a terminal sends only the cells that changed.
  virtual void Present(const CellBuffer& frame) = 0;
  // Shows a frame that differs from the one shown before only in the spans
  // (each within the frame, one row at most once). The frame is the same
  // size as the one shown before; the default shows it whole.
  virtual void PresentChanges(const CellBuffer& frame, const std::vector<RowSpan>& changed) {
    (void)changed;
    Present(frame);
  }
  // PresentChanges, then SetCursor (what the default does); a terminal sends
  // the two in one update.
  virtual void PresentChangesAndCursor(const CellBuffer& frame, const std::vector<RowSpan>& changed,
                                       std::optional<CursorPlace> place) {
    PresentChanges(frame, changed);
    SetCursor(place);
  }
  // Places the cursor, shown or hidden; none: hidden, wherever it is.
  virtual void SetCursor(std::optional<CursorPlace> place) = 0;
  // Waits up to timeout_ms (negative: forever) for the next event.
  virtual std::optional<Event> WaitEvent(int timeout_ms) = 0;
  // False on a terminal without colours: focus and highlight use reverse video.
  virtual bool HasColours() const = 0;
  // Ctrl+Z: gives the terminal back and stops the program, as the
  // terminal's suspend key does in a shell, until it is continued (fg);
  // returns then, with the terminal taken again and the screen painted
  // whole. Nothing where stops were refused when the program started.
  virtual void Suspend() {}
  // Monotonic milliseconds, the clock of the events.
  virtual std::int64_t NowMs() const = 0;
  // True when no event will ever come again (the scripted input of a test
  // has run out): a loop that waits for input stops instead of hanging.
  virtual bool InputClosed() const { return false; }
};

}  // namespace toolkit
