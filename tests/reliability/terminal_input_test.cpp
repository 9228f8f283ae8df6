// What a terminal sends, decoded: every character key must be a printable
// Unicode character. Inputs found by the fuzz target of the input decoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>

#include "toolkit/terminal/input_decoder.h"

namespace reliability {
namespace {

struct InputCase {
  const char* name;
  std::u32string input;
};

std::ostream& operator<<(std::ostream& out, const InputCase& c) {
  return out << c.name;
}

class TerminalInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(TerminalInput, GivesOnlyPrintableCharacterKeys) {
  for (const toolkit::Event& event : toolkit::terminal::DecodeAll(GetParam().input)) {
    const auto* key = std::get_if<toolkit::KeyEvent>(&event);
    if (key == nullptr || key->key != toolkit::Key::Char)
      continue;
    const auto ch = static_cast<std::uint32_t>(key->ch);
    EXPECT_GE(ch, 0x20u);
    EXPECT_FALSE(ch >= 0x7F && ch <= 0x9F) << std::hex << ch;
    EXPECT_FALSE(ch >= 0xD800 && ch <= 0xDFFF) << std::hex << ch;
    EXPECT_LE(ch, 0x10FFFFu) << std::hex << ch;
  }
}

// xterm's "modifyOtherKeys" form ESC [ 27 ; modifier ; code ~ may carry any
// number; one that is no Unicode character gives no key.
INSTANTIATE_TEST_SUITE_P(ModifyOtherKeys, TerminalInput,
                         ::testing::Values(InputCase{"CodeBeyondUnicode", U"\x1b[27;;9767302~"},
                                           InputCase{"CodeOfASurrogate", U"\x1b[27;5;55296~"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Forms that are decoded right today.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TerminalInput,
    ::testing::Values(InputCase{"ControlCodesAreCtrlKeys", U"\x01\x1a\x1b\x1b\x07"},
                      InputCase{"C1ControlsAreNoKeys", U"\x9b\x85\x90"},
                      InputCase{"ModifyOtherKeysOfAControlCode", U"\x1b[27;5;7~\x1b[27;2;27~"},
                      InputCase{"ModifyOtherKeysOfALetter", U"\x1b[27;3;97~"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
