// The toolkit's drawing of arbitrary byte strings: a window caption, a label
// (each alignment) and a text box (multi-line with a scroll bar, and
// single-line), scrolled by a few keys. No cell outside the control (for the
// caption: outside the title row, or over the window's own title decorations)
// may differ from the same window drawn with an empty string, and no cell may
// hold a control character or anything that is not a Unicode scalar, so that
// nothing a collection holds can reach the terminal as a control sequence.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "toolkit/toolkit.h"
#include "toolkit/virtual_backend.h"

namespace {

using toolkit::Align;
using toolkit::Application;
using toolkit::CellBuffer;
using toolkit::ControlKind;
using toolkit::ControlRow;
using toolkit::Form;
using toolkit::FormTable;
using toolkit::Key;
using toolkit::KeyEvent;
using toolkit::Rect;

enum class Target { Caption, Label, MultiLineBox, SingleLineBox };

constexpr Rect kWindow{2, 3, 18, 64};
constexpr Rect kLabel{1, 2, 4, 21};
constexpr Rect kMultiLine{6, 2, 9, 41};
constexpr Rect kSingleLine{1, 30, 3, 22};

FormTable Table(Align align) {
  FormTable table;
  table.name = "frmFuzz";
  table.caption = "";
  table.rect = kWindow;
  table.border = toolkit::BorderStyle::SizableSingle;
  table.control_box = true;
  table.min_button = true;
  table.max_button = true;
  table.controls = {
      ControlRow{.kind = ControlKind::Label, .name = "lblText", .rect = kLabel, .align = align},
      ControlRow{.kind = ControlKind::TextBox,
                 .name = "txtMany",
                 .rect = kMultiLine,
                 .tab_index = 1,
                 .multiline = true,
                 .vscroll = true},
      ControlRow{
          .kind = ControlKind::TextBox, .name = "txtOne", .rect = kSingleLine, .tab_index = 2},
  };
  return table;
}

// Draws the window with `text` put into the target and `keys` pressed in the
// target text box, and returns the frame.
CellBuffer Draw(Target target, Align align, const std::string& text, std::uint8_t keys) {
  auto backend = std::make_unique<toolkit::VirtualBackend>(toolkit::Size{25, 80});
  toolkit::VirtualBackend* screen = backend.get();
  Application app(std::move(backend));
  const FormTable table = Table(align);
  app.Register(table, [table](Application& owner) { return std::make_unique<Form>(owner, table); });
  Form& form = app.Load("frmFuzz");
  form.Show();
  switch (target) {
    case Target::Caption:
      form.SetCaption(text);
      break;
    case Target::Label:
      form.Get<toolkit::Label>("lblText").SetCaption(text);
      break;
    case Target::MultiLineBox:
    case Target::SingleLineBox: {
      auto& box = form.Get<toolkit::TextBox>(target == Target::MultiLineBox ? "txtMany" : "txtOne");
      box.SetText(text);
      form.FocusControl(&box);
      static constexpr Key kKeys[] = {Key::Down, Key::PageDown, Key::End, Key::Right};
      for (int i = 0; i < (keys & 7); ++i) {
        KeyEvent key;
        key.key = kKeys[(keys >> 3) & 3];
        app.Dispatch(key);
      }
      break;
    }
  }
  app.PaintNow();
  return screen->Frame();
}

bool IsSafeGlyph(char32_t glyph) {
  if (glyph < 0x20 || (glyph >= 0x7F && glyph <= 0x9F))
    return false;
  if (glyph >= 0xD800 && glyph <= 0xDFFF)
    return false;
  return glyph <= 0x10FFFF;
}

Rect OnScreen(const Rect& control) {
  // The client area starts inside the frame: one row and one column in.
  return Rect{kWindow.top + 1 + control.top, kWindow.left + 1 + control.left, control.height,
              control.width};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t choice = input.Byte();
  const std::uint8_t keys = input.Byte();
  const auto target = static_cast<Target>(choice & 3);
  const auto align = static_cast<Align>((choice >> 2) % 3);
  const std::string text(input.Rest());

  const CellBuffer reference = Draw(target, align, "", keys);
  const CellBuffer drawn = Draw(target, align, text, keys);
  if (!(drawn.size() == reference.size()))
    fuzz::Finding("frame size changed");

  Rect allowed;
  switch (target) {
    case Target::Caption:
      allowed = Rect{kWindow.top, kWindow.left + 1, 1, kWindow.width - 2};
      break;
    case Target::Label:
      allowed = OnScreen(kLabel);
      break;
    case Target::MultiLineBox:
      allowed = OnScreen(kMultiLine);
      break;
    case Target::SingleLineBox:
      allowed = OnScreen(kSingleLine);
      break;
  }
  // A visible letter first and no scrolling: something must show, or the
  // checks below would pass on a control that draws nothing.
  const bool must_show =
      !text.empty() && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  bool changed = false;
  for (int row = 0; row < drawn.size().rows; ++row) {
    for (int col = 0; col < drawn.size().cols; ++col) {
      const toolkit::Cell& cell = drawn.at(row, col);
      const toolkit::Cell& before = reference.at(row, col);
      if (!IsSafeGlyph(cell.glyph))
        fuzz::Finding("unsafe glyph U+" + std::to_string(static_cast<unsigned>(cell.glyph)) +
                      " at " + std::to_string(row) + "," + std::to_string(col));
      if (cell == before)
        continue;
      changed = true;
      if (!allowed.Contains(row, col))
        fuzz::Finding("cell " + std::to_string(row) + "," + std::to_string(col) +
                      " outside the control changed");
      // The title row's own decorations (control box, buttons) stay.
      if (target == Target::Caption && before.glyph != U' ' && before.glyph != U'─')
        fuzz::Finding("caption drew over the title decorations at column " + std::to_string(col));
    }
  }
  if (must_show && (keys & 7) == 0 && !changed)
    fuzz::Finding("the text drew nothing");
  return 0;
}
