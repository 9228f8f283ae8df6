/*
 * Draws a push button and turns keys and mouse events into its Click procedure. Enter, Space, the
 * access key and a mouse release over the button all end in Press, which fires OnClick. The mouse
 * handler keeps two flags that Paint reads to choose the pressed look, and asks for a repaint
 * after changing them.
 */
#include "toolkit/controls/command_button.h"

#include "toolkit/canvas.h"
#include "toolkit/event_procedure.h"
#include "toolkit/text_layout.h"

namespace toolkit {

CommandButton::CommandButton(Form& form, const ControlRow& table)
    : Control(form, table), caption_(table.text) {}

void CommandButton::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  PaintNow();
}

void CommandButton::Press() {
  Fire(OnClick);
}

char32_t CommandButton::AccessKey() const {
  return ParseAccessKey(caption_).key;
}

std::vector<KeyHint> CommandButton::StatusHints() const {
  return {KeyHint{"Enter", ParseAccessKey(caption_).text}};
}

// Repeats the layout arithmetic of Paint, so the two must change together. Width alone decides
// here because the frame and the angle brackets both take one column at each side.
std::pair<int, int> CommandButton::ParkCell() const {
  const int width = Bounds().width;
  const int inner_left = width >= 2 ? 1 : 0;
  const int inner_width = width >= 2 ? width - 2 : width;
  const int text_width = DisplayWidth(ParseAccessKey(caption_).text);
  return {Bounds().height / 2, inner_left + AlignOffset(inner_width, text_width, 2)};
}

void CommandButton::Paint(Canvas& canvas, const PaintContext& context) const {
  const bool colours = context.has_colours;
  const Style normal = BaseStyle(context);
  const bool pressed = held_ && held_inside_;
  const Rect all{0, 0, canvas.height(), canvas.width()};
  canvas.Fill(all, pressed ? Highlighted(normal, colours) : normal);

  const int width = canvas.width();
  const int height = canvas.height();
  const int text_row = height / 2;
  int inner_left = 0;
  int inner_width = width;
  // A frame needs three rows to leave one for the caption. A button 1 row high and 10 wide gets
  // brackets in columns 0 and 9 and 8 columns between them.
  if (height >= 3 && width >= 2) {
    // Pressed: the frame turns double, the face inverted.
    canvas.Frame(all, pressed, pressed ? Highlighted(normal, colours) : normal);
    inner_left = 1;
    inner_width = width - 2;
  } else if (width >= 2) {
    canvas.Put(text_row, 0, U'<', normal);
    canvas.Put(text_row, width - 1, U'>', normal);
    inner_left = 1;
    inner_width = width - 2;
  }
  const AccessKeyText parsed = ParseAccessKey(caption_);
  const int text_width = DisplayWidth(parsed.text);
  const int start = inner_left + AlignOffset(inner_width, text_width, 2);
  Style face = pressed ? Highlighted(normal, colours) : normal;
  if (context.focused && !pressed) {
    // The focus: the caption and a blank either side inverted.
    face = Highlighted(normal, colours);
    // Kept within the inner columns so the highlight does not cover the frame or brackets. With
    // inner columns 1 to 8 and a 4-cell caption at 3, it covers columns 2 to 7.
    const int pad_left = std::max(inner_left, start - 1);
    const int pad_right = std::min(inner_left + inner_width, start + text_width + 1);
    canvas.Fill(Rect{text_row, pad_left, 1, pad_right - pad_left}, face);
  }
  canvas.Caption(text_row, start, caption_, face, Enabled() ? AccessKeyStyle(face, colours) : face,
                 inner_left + inner_width - start);
}

bool CommandButton::HandleKey(const KeyEvent& key) {
  const bool plain = !key.alt && !key.ctrl;
  if (plain && (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' '))) {
    Press();
    return true;
  }
  return false;
}

void CommandButton::HandleMouse(const ControlMouse& mouse) {
  switch (mouse.action) {
    case MouseAction::Press:
      held_ = true;
      held_inside_ = mouse.inside;
      break;
    case MouseAction::Drag:
      // Dragging off the button drops the pressed look and dragging back restores it, but only if
      // the press began here.
      held_inside_ = held_ && mouse.inside;
      break;
    case MouseAction::Release: {
      const bool click = held_ && mouse.inside;
      // The flags are cleared before Press, so the Click procedure finds the button already
      // released.
      held_ = false;
      held_inside_ = false;
      Invalidate();
      if (click)
        Press();
      return;
    }
    default:
      return;
  }
  Invalidate();
}

}  // namespace toolkit
