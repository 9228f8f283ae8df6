// What a terminal sends, arbitrary: characters (bytes, with the odd wide or
// C1 code point), curses key names and pauses fed to the input decoder. It
// must never crash, every character key must be printable, and every mouse
// event must name a screen cell (counted from 0, never negative).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "toolkit/terminal/input_decoder.h"

namespace {

constexpr const char* kKeyNames[] = {"KEY_UP",    "KEY_DOWN", "KEY_F(28)", "kUP5",     "KEY_SLEFT",
                                     "KEY_MOUSE", "KEY_BTAB", "KEY_HOME",  "KEY_F(1)", "KEY_RESIZE",
                                     "KEY_DC",    "kRIT3",    "bogus",     ""};

void Check(toolkit::terminal::InputDecoder& decoder) {
  while (std::optional<toolkit::Event> event = decoder.Next()) {
    if (const auto* key = std::get_if<toolkit::KeyEvent>(&*event)) {
      if (key->key == toolkit::Key::Char &&
          (key->ch < 0x20 || (key->ch >= 0x7F && key->ch <= 0x9F) || key->ch > 0x10FFFF))
        fuzz::Finding("a character key that is no printable character");
    } else if (const auto* mouse = std::get_if<toolkit::MouseEvent>(&*event)) {
      if (mouse->row < 0 || mouse->col < 0)
        fuzz::Finding("a mouse event off the screen");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toolkit::terminal::InputDecoder decoder;
  fuzz::InputReader input(data, size);
  std::int64_t now = 1000;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = input.Byte();
    now += 7;
    switch (byte) {
      case 0xF8:  // a curses key by name
        decoder.FeedKeyName(kKeyNames[input.Byte() % (sizeof kKeyNames / sizeof *kKeyNames)], now);
        ++i;
        break;
      case 0xF9:  // a pause: the caller's wait for more input ran out
        decoder.Flush(now += 100);
        break;
      case 0xFA: {  // a code point beyond one byte, as curses decodes it from UTF-8
        char32_t ch = (static_cast<char32_t>(input.Word()) << (input.Byte() & 7)) % 0x110000;
        if (ch >= 0xD800 && ch <= 0xDFFF)
          ch -= 0x800;  // no surrogates in UTF-8
        decoder.FeedChar(ch, now);
        i += 3;
        break;
      }
      default:
        decoder.FeedChar(byte, now);
    }
    Check(decoder);
  }
  decoder.Flush(now + 100);
  Check(decoder);
  return 0;
}
