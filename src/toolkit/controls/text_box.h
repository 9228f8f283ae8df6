// A text box: single-line with horizontal scrolling, or multi-line with
// word wrap at its width, a line feed in the text breaking the line, and an
// optional vertical scroll bar. Editable: arrows, Home, End, PgUp, PgDn,
// Backspace, Delete, Insert (insert or overwrite), typing, a click places
// the cursor.
#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/controls/scroll_bar.h"
#include "toolkit/text_layout.h"

namespace toolkit {

class TextBox : public Control {
 public:
  TextBox(Form& form, const ControlRow& table);

  const std::string& Text() const { return text_; }
  void SetText(std::string text);  // cursor to the start, view to the top

  bool Multiline() const { return multiline_; }
  std::size_t CursorOffset() const { return cursor_; }  // byte offset in Text()
  void SetCursorOffset(std::size_t offset);
  bool Overwrite() const { return overwrite_; }
  int TopLine() const { return top_line_; }  // first visual line shown (multi-line)

  // The lines as the box breaks them (one for a single-line box). Kept
  // between calls and mended after an edit, so that a key costs what the
  // lines around it cost, not what the whole text does.
  const std::vector<LineSpan>& VisualLines() const;
  // Rows and columns of text inside border and scroll bar.
  int TextRows() const;
  int TextColumns() const;
  // Scrolls the view (multi-line) by lines, the cursor left where it is;
  // for a window whose keys scroll a box that has not the focus.
  void ScrollLines(int lines) { ScrollBy(lines); }

  bool Focusable() const override { return true; }
  bool TakesText() const override { return true; }
  void Paint(Canvas& canvas, const PaintContext& context) const override;
  bool HandleKey(const KeyEvent& key) override;
  void HandleMouse(const ControlMouse& mouse) override;
  std::optional<std::pair<int, int>> CursorCell() const override;

 private:
  struct Position {
    int line = 0;
    int column = 0;  // cells from the line's start
  };
  bool Wraps() const;
  std::vector<Glyph>::const_iterator GlyphAt(std::size_t offset) const;
  int CellsBetween(std::size_t begin, std::size_t end) const;
  std::size_t LineEnd(int line, const std::vector<LineSpan>& lines) const;
  int MaxTopLine() const;  // the top line that shows the last one on the bottom row
  Position PositionOf(std::size_t offset, const std::vector<LineSpan>& lines) const;
  std::size_t OffsetAt(int line, int column, const std::vector<LineSpan>& lines) const;
  std::size_t PreviousGlyph(std::size_t offset) const;
  std::size_t NextGlyph(std::size_t offset) const;
  void InsertText(const std::string& bytes);
  // Replaces the bytes [begin, end), both glyph boundaries, with `bytes`.
  void Replace(std::size_t begin, std::size_t end, const std::string& bytes);
  void DecodeAll();
  void MendLines(std::size_t begin, std::size_t old_end, std::size_t new_end);
  void KeepCursorInView(const std::vector<LineSpan>& lines);
  void ScrollBy(int lines);
  int Border() const { return border_ ? 1 : 0; }
  // The row of the first text line: below the border, or for a single-line
  // box its middle row.
  int TextTop() const;
  bool ShowsScrollBar() const { return multiline_ && vscroll_; }

  std::string text_;
  std::vector<Glyph> glyphs_;  // text_ decoded
  bool utf8_ = true;           // text_ is valid UTF-8, so glyphs_ decode it so
  mutable std::vector<LineSpan> lines_;
  mutable int lines_width_ = -1;  // the width lines_ were broken at; -1: not yet
  bool multiline_;
  bool vscroll_;
  bool hscroll_;
  bool border_;
  std::size_t cursor_ = 0;
  bool overwrite_ = false;
  int top_line_ = 0;        // multi-line: first visual line shown
  int left_column_ = 0;     // single-line: cells scrolled out to the left
  int wanted_column_ = -1;  // column kept while moving up and down
  ScrollBar scroll_bar_;
};

}  // namespace toolkit
