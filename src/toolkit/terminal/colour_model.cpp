#include "toolkit/terminal/colour_model.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace toolkit::terminal {
namespace {

// The ANSI numbers (the curses library's COLOR_BLACK ... COLOR_WHITE) of the
// DOS palette's eight base colours, whose order differs: DOS 1 is blue, ANSI
// 1 red.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint32_t kDosRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The bits a colour number of the entry can have: those of its highest.
int BitsOf(long colours) {
  int bits = 0;
  for (long highest = colours - 1; highest > 0; highest >>= 1)
    ++bits;
  return bits;
}

// Red takes its share first; green and blue lose what is left over, as the
// curses library shares the bits out.
void Share(ColourModel& model, int each, int total) {
  model.red_bits = std::min(each, total);
  model.green_bits = std::min(each, total - model.red_bits);
  model.blue_bits = std::min(each, total - model.red_bits - model.green_bits);
}

// "r/g/b" as three numbers; false when the text is anything else.
bool ParseBits(std::string_view text, ColourModel& model) {
  int* parts[3] = {&model.red_bits, &model.green_bits, &model.blue_bits};
  for (int index = 0; index < 3; ++index) {
    const char* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, *parts[index]);
    if (error != std::errc() || rest == text.data())
      return false;
    text.remove_prefix(static_cast<std::size_t>(rest - text.data()));
    if (index < 2) {
      if (text.empty() || text.front() != '/')
        return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

int Scaled(std::uint32_t component, int bits) {
  const std::uint32_t highest = (1u << bits) - 1;
  return static_cast<int>((component * highest + 127) / 255);
}

}  // namespace

ColourModel ChooseColourModel(long colours, const RgbCapability& rgb) {
  ColourModel indexed;
  indexed.kind = colours >= 16 ? ColourModel::Kind::Indexed : ColourModel::Kind::Eight;
  const int total = BitsOf(colours);
  const bool says_rgb = rgb.form != RgbCapability::Form::Absent;
  // With 256 numbers or fewer the palette numbers take them all: whatever
  // the entry says of RGB, they are its palette.
  if ((!says_rgb && total < 24) || colours <= 256)
    return indexed;

  ColourModel direct;
  direct.kind = ColourModel::Kind::Direct;
  switch (rgb.form) {
    case RgbCapability::Form::Number:
      Share(direct, rgb.number, total);
      break;
    case RgbCapability::Form::Text:
      if (!ParseBits(rgb.text, direct))
        Share(direct, (total + 2) / 3, total);
      break;
    case RgbCapability::Form::Absent:
    case RgbCapability::Form::Flag:
      Share(direct, (total + 2) / 3, total);
      break;
  }
  // Every component needs a bit or more, and the value of all three must be
  // a colour number the entry has.
  const int bits = direct.red_bits + direct.green_bits + direct.blue_bits;
  const bool fits = direct.red_bits >= 1 && direct.green_bits >= 1 && direct.blue_bits >= 1 &&
                    direct.red_bits <= 16 && direct.green_bits <= 16 && direct.blue_bits <= 16 &&
                    bits <= total && bits <= 30;
  return fits ? direct : indexed;
}

std::uint32_t DosRgb(Colour colour) {
  return kDosRgb[colour & 15];
}

int TerminalColour(const ColourModel& model, Colour colour) {
  const int dos = colour & 15;
  const int base = kDosToAnsi[dos & 7];
  switch (model.kind) {
    case ColourModel::Kind::Eight:
      return base;
    case ColourModel::Kind::Indexed:
      return base + (dos >= 8 ? 8 : 0);
    case ColourModel::Kind::Direct:
      break;
  }
  const std::uint32_t rgb = DosRgb(colour);
  const int value =
      (Scaled(rgb >> 16 & 0xFF, model.red_bits) << (model.green_bits + model.blue_bits)) |
      (Scaled(rgb >> 8 & 0xFF, model.green_bits) << model.blue_bits) |
      Scaled(rgb & 0xFF, model.blue_bits);
  // Direct-colour entries read the numbers below 8 as the eight ANSI
  // colours, and some (xterm-direct16, xterm-direct256) those below 16 or
  // 256 as palette indices: black and blue, whose values are that small,
  // take their ANSI numbers, which every such entry reads alike.
  if (value < 256 && dos < 8)
    return base;
  return value;
}

CellColours ColoursOf(const ColourModel& model, Colour foreground, Colour background) {
  CellColours sent{TerminalColour(model, foreground), TerminalColour(model, background), false};
  if (model.kind != ColourModel::Kind::Eight || (foreground & 15) < 8)
    return sent;
  // Eight colours have no bright forms: a bright foreground is its base
  // colour in bold, which terminals show brighter, and most also in their
  // bold face. Bright white over black is the access key of a highlighted
  // menu item, menu title or focused button, beside light grey text; in
  // xterm's default bitmap font, six pixels wide, the bold face doubles
  // every stroke, and an N or an M fills its cell as a light block. That
  // key takes yellow (DOS brown) instead, set apart by its colour alone and
  // drawn in the face of the text around it.
  if ((foreground & 15) == 15 && (background & 15) == 0) {
    sent.fg = TerminalColour(model, 6);
    return sent;
  }
  sent.bold = true;
  return sent;
}

}  // namespace toolkit::terminal
