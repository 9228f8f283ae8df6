/*
 * Renders a key, mouse or resize event as one line of text. DescribeEvent finds which alternative
 * the variant holds and leaves keys to DescribeKey; key and mouse text share one modifier prefix,
 * so Ctrl, Alt and Shift come out in the same order in both.
 */
#include "toolkit/terminal/event_text.h"

#include <array>
#include <string_view>

#include "text/utf8.h"

namespace toolkit::terminal {
namespace {

// Indexed by the numeric value of Key, so the order must match the enumerators; a value past the
// end prints as "?".
constexpr std::array<std::string_view, 28> kKeyNames{
    "Char", "Enter", "Escape", "Tab", "BackTab", "Backspace", "Delete", "Insert", "Up", "Down",
    "Left", "Right", "Home",   "End", "PageUp",  "PageDown",  "F1",     "F2",     "F3", "F4",
    "F5",   "F6",    "F7",     "F8",  "F9",      "F10",       "F11",    "F12",
};

std::string Modifiers(bool shift, bool ctrl, bool alt) {
  std::string text;
  if (ctrl) {
    text += "Ctrl+";
  }
  if (alt) {
    text += "Alt+";
  }
  if (shift) {
    text += "Shift+";
  }
  return text;
}

}  // namespace

std::string DescribeKey(const KeyEvent& key) {
  std::string text = Modifiers(key.shift, key.ctrl, key.alt);
  if (key.key == Key::Char) {
    // A literal blank would be invisible at the end of a line.
    if (key.ch == U' ') {
      text += "Space";
    } else {
      ::text::AppendUtf8(text, key.ch);
    }
    return text;
  }
  const auto index = static_cast<std::size_t>(key.key);
  text += index < kKeyNames.size() ? std::string(kKeyNames[index]) : "?";
  return text;
}

std::string DescribeEvent(const Event& event) {
  if (const auto* key = std::get_if<KeyEvent>(&event)) {
    return "key " + DescribeKey(*key);
  }
  if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
    // Both tables are indexed by enum value, so a new action or button needs its name at the
    // matching position.
    constexpr std::array<std::string_view, 5> kActions{"press", "release", "drag", "wheelup",
                                                       "wheeldown"};
    constexpr std::array<std::string_view, 4> kButtons{"none", "left", "middle", "right"};
    std::string text = "mouse ";
    text += Modifiers(mouse->shift, mouse->ctrl, mouse->alt);
    text += kActions[static_cast<std::size_t>(mouse->action)];
    text += " ";
    text += kButtons[static_cast<std::size_t>(mouse->button)];
    text += " " + std::to_string(mouse->row) + "," + std::to_string(mouse->col);
    return text;
  }
  // std::get throws for any other alternative, so a new kind of Event needs a branch above.
  const auto& resize = std::get<ResizeEvent>(event);
  return "resize " + std::to_string(resize.size.rows) + "x" + std::to_string(resize.size.cols);
}

}  // namespace toolkit::terminal
