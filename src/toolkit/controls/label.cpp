/*
 * Draws a caption wrapped to the label's width, and hands its access key on to a later control.
 * The caption is kept unparsed and goes through ParseAccessKey on each use, so text and key both
 * follow SetCaption.
 */
#include "toolkit/controls/label.h"

#include <algorithm>

#include "toolkit/canvas.h"
#include "toolkit/form.h"
#include "toolkit/text_layout.h"

namespace toolkit {

namespace {

// Gives the code that AlignOffset is called with; anything but right and centre becomes 0.
int AlignCode(Align align) {
  switch (align) {
    case Align::Right:
      return 1;
    case Align::Center:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

Label::Label(Form& form, const ControlRow& table)
    : Control(form, table), caption_(table.text), align_(table.align) {}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  PaintNow();
}

std::vector<std::string> Label::Lines() const {
  return WrapLines(ParseAccessKey(caption_).text, Bounds().width);
}

char32_t Label::AccessKey() const {
  return ParseAccessKey(caption_).key;
}

void Label::AccessKeyPressed() {
  // The focus goes to the control that follows the label in tab order.
  const std::vector<Control*> order = form().TabOrder();
  // A label missing from the tab order passes no focus on.
  auto self = std::find(order.begin(), order.end(), this);
  if (self == order.end())
    return;
  // Controls that cannot take the focus are passed over, and the search ends at the last control
  // without wrapping round to the first.
  for (auto it = std::next(self); it != order.end(); ++it) {
    if ((*it)->CanTakeFocus()) {
      (*it)->SetFocus();
      return;
    }
  }
}

void Label::Paint(Canvas& canvas, const PaintContext& context) const {
  const Style style = BaseStyle(context);
  canvas.Fill(Rect{0, 0, canvas.height(), canvas.width()}, style);

  const std::string text = ParseAccessKey(caption_).text;
  const std::vector<Glyph> glyphs = DecodeText(text);
  const std::vector<LineSpan> lines = WrapGlyphs(glyphs, text.size(), canvas.width(), true);
  for (int row = 0; row < canvas.height() && row < static_cast<int>(lines.size()); ++row) {
    auto first = GlyphAtOffset(glyphs, lines[row].begin);
    auto last = GlyphAtOffset(glyphs, lines[row].end);
    while (last != first && std::prev(last)->code_point == U' ')
      --last;  // hanging blanks
    // Counted in cells after the trailing blanks are dropped, so that they do not push
    // right-aligned or centred text to the left.
    int width = 0;
    for (auto g = first; g != last; ++g)
      width += g->width;
    const int start = AlignOffset(canvas.width(), width, AlignCode(align_));
    // Pointers are formed from indexes because last may be the end iterator, which must not be
    // dereferenced.
    const Glyph* base = glyphs.data();
    canvas.Glyphs(row, start, base + (first - glyphs.begin()), base + (last - glyphs.begin()),
                  style, canvas.width() - start);
  }
}

}  // namespace toolkit
