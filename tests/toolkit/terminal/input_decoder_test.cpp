#include "toolkit/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/terminal/event_text.h"

namespace toolkit::terminal {
namespace {

std::string Describe(const std::vector<Event>& events) {
  std::string text;
  for (const Event& event : events) {
    if (!text.empty()) {
      text += " | ";
    }
    text += DescribeEvent(event);
  }
  return text;
}

struct ByteCase {
  std::u32string input;
  std::string expected;
};

class RawInput : public ::testing::TestWithParam<ByteCase> {};

// What arrives as characters, the way curses passes on what it does not
// know itself, and what the decoder makes of it once the input goes quiet.
TEST_P(RawInput, DecodesToEvents) {
  EXPECT_EQ(Describe(DecodeAll(GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RawInput,
    ::testing::Values(
        ByteCase{U"a", "key a"}, ByteCase{U"\u00e9\u65e5", "key \u00e9 | key \u65e5"},
        ByteCase{U"\r", "key Enter"}, ByteCase{U"\n", "key Enter"}, ByteCase{U"\t", "key Tab"},
        ByteCase{U"\x7f", "key Backspace"}, ByteCase{U"\x08", "key Backspace"},
        ByteCase{U"\x01", "key Ctrl+a"}, ByteCase{U"\x1a", "key Ctrl+z"},
        ByteCase{U"\x1c", "key Ctrl+\\"}, ByteCase{std::u32string(1, U'\0'), "key Ctrl+Space"},
        ByteCase{U"\x9b", ""},
        // Escape alone, Alt+letter, Alt+Space, two Escapes.
        ByteCase{U"\x1b", "key Escape"},
        ByteCase{U"\x1b"
                 U"f",
                 "key Alt+f"},
        ByteCase{U"\x1b"
                 U"F",
                 "key Alt+F"},
        ByteCase{U"\x1b ", "key Alt+Space"}, ByteCase{U"\x1b\t", "key Alt+Tab"},
        ByteCase{U"\x1b\x1b", "key Escape | key Escape"}, ByteCase{U"\x1b[", "key Alt+["},
        // An Esc that GNU screen held back, let through by a status answer.
        ByteCase{U"\x1b\x1b[0n", "key Escape"}, ByteCase{U"\x1bO", "key Alt+O"},
        ByteCase{U"\x1bOx", "key Alt+O | key x"},
        // xterm's modified keys, as screen-256color's entry does not know them.
        ByteCase{U"\x1b[1;5S", "key Ctrl+F4"}, ByteCase{U"\x1b[21;5~", "key Ctrl+F10"},
        ByteCase{U"\x1b[15;5~", "key Ctrl+F5"}, ByteCase{U"\x1b[1;5A", "key Ctrl+Up"},
        ByteCase{U"\x1b[1;2D", "key Shift+Left"}, ByteCase{U"\x1b[1;3H", "key Alt+Home"},
        ByteCase{U"\x1b[1;8F", "key Ctrl+Alt+Shift+End"}, ByteCase{U"\x1b[5;5~", "key Ctrl+PageUp"},
        ByteCase{U"\x1b[3~", "key Delete"}, ByteCase{U"\x1b[2~", "key Insert"},
        ByteCase{U"\x1b[1~", "key Home"}, ByteCase{U"\x1b[4~", "key End"},
        ByteCase{U"\x1b[11~", "key F1"}, ByteCase{U"\x1b[24~", "key F12"},
        ByteCase{U"\x1b[Z", "key BackTab"}, ByteCase{U"\x1b[A", "key Up"},
        ByteCase{U"\x1bOP", "key F1"}, ByteCase{U"\x1bOS", "key F4"}, ByteCase{U"\x1bOA", "key Up"},
        ByteCase{U"\x1b[27;5;9~", "key Ctrl+Tab"},
        // ESC O with a modifier that ends in no key, and rxvt's endings where
        // they name no key of ours: typed, or gone.
        ByteCase{U"\x1bO5x", "key Alt+O | key 5 | key x"}, ByteCase{U"\x1bO5", "key Alt+O | key 5"},
        ByteCase{U"\x1bO5M", "key Alt+O | key 5 | key M"}, ByteCase{U"\x1b[99^", ""},
        ByteCase{U"\x1b[14;5^", ""}, ByteCase{U"\x1b[$", ""}, ByteCase{U"\x1b[1a", ""},
        ByteCase{U"\x1b[?1036;1$y", ""}, ByteCase{U"\x1b[14$x", "key Shift+F4 | key x"},
        // Replies and sequences that are no keys vanish without a trace.
        ByteCase{U"\x1b[200~", ""}, ByteCase{U"\x1b[I", ""}, ByteCase{U"\x1b[?1;2c", ""},
        ByteCase{U"\x1b[99~", ""}, ByteCase{U"\x1b[1;5", ""}, ByteCase{U"\x1b[1\x07z", "key z"},
        // SGR mouse reports: 1-based column ; row, M press, m release.
        ByteCase{U"\x1b[<0;11;6M", "mouse press left 5,10"},
        ByteCase{U"\x1b[<0;11;6m", "mouse release left 5,10"},
        ByteCase{U"\x1b[<2;1;1M", "mouse press right 0,0"},
        ByteCase{U"\x1b[<1;80;25M", "mouse press middle 24,79"},
        ByteCase{U"\x1b[<32;12;6M", "mouse drag left 5,11"}, ByteCase{U"\x1b[<35;12;6M", ""},
        ByteCase{U"\x1b[<64;3;4M", "mouse wheelup none 3,2"},
        ByteCase{U"\x1b[<65;3;4M", "mouse wheeldown none 3,2"}, ByteCase{U"\x1b[<66;3;4M", ""},
        ByteCase{U"\x1b[<64;3;4m", ""}, ByteCase{U"\x1b[<4;2;2M", "mouse Shift+press left 1,1"},
        ByteCase{U"\x1b[<16;2;2M", "mouse Ctrl+press left 1,1"},
        ByteCase{U"\x1b[<8;2;2M", "mouse Alt+press left 1,1"},
        ByteCase{U"\x1b[<0;300;120M", "mouse press left 119,299"}, ByteCase{U"\x1b[<0;0;5M", ""},
        ByteCase{U"\x1b[<0;5M", ""},
        // A click and its release back to back, then typing goes on.
        ByteCase{U"\x1b[<0;5;5M\x1b[<0;5;5mx",
                 "mouse press left 4,4 | mouse release left 4,4 | key x"},
        // The old X10 form: three bytes, each offset by 32.
        ByteCase{U"\x1b[M !!", "mouse press left 0,0"},
        ByteCase{U"\x1b[M#*%", "mouse release none 4,9"}));

// The window keys and the scrolling keys as each terminal sends them, with
// its default TERM and the keypad in the application mode that curses asks
// for (read from each under X): the decoder alone must make the key of them
// where the terminal's entry does not know the sequence.
struct TerminalCase {
  const char* terminal;
  std::u32string input;
  std::string expected;
};

class EveryTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(EveryTerminal, SendsTheWindowKeys) {
  EXPECT_EQ(Describe(DecodeAll(GetParam().input)), GetParam().expected) << GetParam().terminal;
}

// xterm's forms: xterm, st, mlterm (which keeps Ctrl+F1 to Ctrl+F4 for
// itself), and what tmux and GNU screen pass on.
const char* const kXtermForms[] = {"xterm", "st", "mlterm", "tmux", "screen"};

std::vector<TerminalCase> TerminalCases() {
  std::vector<TerminalCase> cases;
  for (const char* terminal : kXtermForms) {
    for (const TerminalCase& c : {
             TerminalCase{"", U"\x1b[1;5S", "key Ctrl+F4"},
             TerminalCase{"", U"\x1b[15;5~", "key Ctrl+F5"},
             TerminalCase{"", U"\x1b[17;5~", "key Ctrl+F6"},
             TerminalCase{"", U"\x1b[18;5~", "key Ctrl+F7"},
             TerminalCase{"", U"\x1b[19;5~", "key Ctrl+F8"},
             TerminalCase{"", U"\x1b[20;5~", "key Ctrl+F9"},
             TerminalCase{"", U"\x1b[21;5~", "key Ctrl+F10"},
             TerminalCase{"", U"\x1b ", "key Alt+Space"},
             TerminalCase{"", U"\x1b[1;5A", "key Ctrl+Up"},
             TerminalCase{"", U"\x1b[1;5B", "key Ctrl+Down"},
             TerminalCase{"", U"\x1b[5~", "key PageUp"},
             TerminalCase{"", U"\x1b[6~", "key PageDown"},
             TerminalCase{"", U"\x1b[5;5~", "key Ctrl+PageUp"},
             TerminalCase{"", U"\x1bOA", "key Up"},
             TerminalCase{"", U"\x1b[21~", "key F10"},
         }) {
      cases.push_back({terminal, c.input, c.expected});
    }
  }
  const TerminalCase others[] = {
      // rxvt-unicode: ^ Ctrl, $ Shift, @ Ctrl+Shift after the key's number;
      // the arrows with Ctrl in ESC O and a small letter, with Shift in ESC [.
      {"rxvt-unicode", U"\x1b[14^", "key Ctrl+F4"},
      {"rxvt-unicode", U"\x1b[15^", "key Ctrl+F5"},
      {"rxvt-unicode", U"\x1b[17^", "key Ctrl+F6"},
      {"rxvt-unicode", U"\x1b[18^", "key Ctrl+F7"},
      {"rxvt-unicode", U"\x1b[19^", "key Ctrl+F8"},
      {"rxvt-unicode", U"\x1b[20^", "key Ctrl+F9"},
      {"rxvt-unicode", U"\x1b[21^", "key Ctrl+F10"},
      {"rxvt-unicode", U"\x1b ", "key Alt+Space"},
      {"rxvt-unicode", U"\x1bOa", "key Ctrl+Up"},
      {"rxvt-unicode", U"\x1bOb", "key Ctrl+Down"},
      {"rxvt-unicode", U"\x1bOc", "key Ctrl+Right"},
      {"rxvt-unicode", U"\x1bOd", "key Ctrl+Left"},
      {"rxvt-unicode", U"\x1b[5~", "key PageUp"},
      {"rxvt-unicode", U"\x1b[6~", "key PageDown"},
      {"rxvt-unicode", U"\x1b[5^", "key Ctrl+PageUp"},
      {"rxvt-unicode", U"\x1b[6^", "key Ctrl+PageDown"},
      {"rxvt-unicode", U"\x1b[11~", "key F1"},
      {"rxvt-unicode", U"\x1b[11^", "key Ctrl+F1"},
      {"rxvt-unicode", U"\x1b[7^", "key Ctrl+Home"},
      {"rxvt-unicode", U"\x1b[8^", "key Ctrl+End"},
      {"rxvt-unicode", U"\x1b[a", "key Shift+Up"},
      {"rxvt-unicode", U"\x1b[d", "key Shift+Left"},
      {"rxvt-unicode", U"\x1b[3$", "key Shift+Delete"},
      {"rxvt-unicode", U"\x1b[24$", "key Shift+F12"},
      {"rxvt-unicode", U"\x1b[14@", "key Ctrl+Shift+F4"},
      {"rxvt-unicode", U"\x1b[2@", "key Ctrl+Shift+Insert"},
      // konsole: F1 to F4 with a modifier in ESC O, the rest as xterm.
      {"konsole", U"\x1bO5S", "key Ctrl+F4"},
      {"konsole", U"\x1bO5P", "key Ctrl+F1"},
      {"konsole", U"\x1bO2S", "key Shift+F4"},
      {"konsole", U"\x1b[15;5~", "key Ctrl+F5"},
      {"konsole", U"\x1b[21;5~", "key Ctrl+F10"},
      {"konsole", U"\x1b ", "key Alt+Space"},
      {"konsole", U"\x1b[1;5A", "key Ctrl+Up"},
      {"konsole", U"\x1b[1;5B", "key Ctrl+Down"},
      {"konsole", U"\x1b[5~", "key PageUp"},
      {"konsole", U"\x1b[6~", "key PageDown"},
      // Alt as the eighth bit (a stock xterm or mlterm that was not asked,
      // through GNU screen or tmux): a character, which the windows read.
      {"screen", U"\u00a0", "key \u00a0"},
      {"tmux", U"\u00e6", "key \u00e6"},
  };
  cases.insert(cases.end(), std::begin(others), std::end(others));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, EveryTerminal, ::testing::ValuesIn(TerminalCases()));

struct NameCase {
  std::string name;
  std::string expected;  // empty: no key of ours
};

class CursesKeyName : public ::testing::TestWithParam<NameCase> {};

TEST_P(CursesKeyName, MapsToKey) {
  const std::optional<KeyEvent> key = KeyFromName(GetParam().name);
  EXPECT_EQ(key ? DescribeKey(*key) : "", GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursesKeyName,
    ::testing::Values(NameCase{"KEY_UP", "Up"}, NameCase{"KEY_NPAGE", "PageDown"},
                      NameCase{"KEY_PPAGE", "PageUp"}, NameCase{"KEY_DC", "Delete"},
                      NameCase{"KEY_IC", "Insert"}, NameCase{"KEY_BACKSPACE", "Backspace"},
                      NameCase{"KEY_BTAB", "BackTab"}, NameCase{"KEY_ENTER", "Enter"},
                      NameCase{"KEY_SLEFT", "Shift+Left"}, NameCase{"KEY_SR", "Shift+Up"},
                      NameCase{"KEY_SNEXT", "Shift+PageDown"}, NameCase{"KEY_F(1)", "F1"},
                      NameCase{"KEY_F(10)", "F10"}, NameCase{"KEY_F(12)", "F12"},
                      NameCase{"KEY_F(13)", "Shift+F1"}, NameCase{"KEY_F(28)", "Ctrl+F4"},
                      NameCase{"KEY_F(34)", "Ctrl+F10"}, NameCase{"KEY_F(37)", "Ctrl+Shift+F1"},
                      NameCase{"KEY_F(52)", "Alt+F4"}, NameCase{"KEY_F(63)", "Alt+Shift+F3"},
                      NameCase{"KEY_F(64)", ""}, NameCase{"KEY_F(0)", ""}, NameCase{"KEY_F(x)", ""},
                      NameCase{"kUP5", "Ctrl+Up"}, NameCase{"kUP", "Shift+Up"},
                      NameCase{"kDN3", "Alt+Down"}, NameCase{"kLFT6", "Ctrl+Shift+Left"},
                      NameCase{"kRIT7", "Ctrl+Alt+Right"}, NameCase{"kHOM5", "Ctrl+Home"},
                      NameCase{"kEND2", "Shift+End"}, NameCase{"kNXT5", "Ctrl+PageDown"},
                      NameCase{"kDC5", "Ctrl+Delete"}, NameCase{"kUP9", ""}, NameCase{"kUP55", ""},
                      NameCase{"KEY_MOUSE", ""}, NameCase{"KEY_RESIZE", ""}, NameCase{"", ""}));

TEST(InputDecoder, EscapeBeforeADecodedKeyMakesItAlt) {
  InputDecoder decoder;
  decoder.FeedChar(U'\x1b', 1);
  decoder.FeedKeyName("KEY_LEFT", 2);
  std::optional<Event> event = decoder.Next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(DescribeEvent(*event), "key Alt+Left");
  EXPECT_EQ(std::get<KeyEvent>(*event).time_ms, 2);
  EXPECT_FALSE(decoder.Pending());
}

// A lone Esc waits for what may follow it; when nothing does, the caller's
// flush after the Escape delay makes it the Escape key.
TEST(InputDecoder, ALoneEscapeIsTheEscapeKeyOnceFlushed) {
  InputDecoder decoder;
  decoder.FeedChar(U'\x1b', 10);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.HasEvents());
  decoder.Flush(35);
  EXPECT_FALSE(decoder.Pending());
  std::optional<Event> event = decoder.Next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(DescribeEvent(*event), "key Escape");
  EXPECT_EQ(std::get<KeyEvent>(*event).time_ms, 35);
}

TEST(InputDecoder, WaitsForTheRestOfASequence) {
  InputDecoder decoder;
  for (char32_t ch : std::u32string_view(U"\x1b[<0;3")) {
    decoder.FeedChar(ch, 5);
  }
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.HasEvents());
  for (char32_t ch : std::u32string_view(U";4M")) {
    decoder.FeedChar(ch, 7);
  }
  EXPECT_FALSE(decoder.Pending());
  std::optional<Event> event = decoder.Next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(DescribeEvent(*event), "mouse press left 3,2");
  EXPECT_EQ(std::get<MouseEvent>(*event).time_ms, 7);
}

TEST(InputDecoder, AnOverlongSequenceIsDroppedNotTyped) {
  std::u32string input = U"\x1b[";
  input += std::u32string(100, U'1');
  input += U"~k";
  EXPECT_EQ(Describe(DecodeAll(input)), "key k");
}

// Every sequence we define for an entry that lacks it must decode to the
// same key when it arrives as plain characters instead.
TEST(ModifiedKeySequences, DecodeToTheirOwnKeys) {
  const std::vector<KeySequence> sequences = ModifiedKeySequences();
  ASSERT_FALSE(sequences.empty());
  for (const KeySequence& sequence : sequences) {
    const std::u32string input(sequence.bytes.begin(), sequence.bytes.end());
    const std::vector<Event> events = DecodeAll(input);
    ASSERT_EQ(events.size(), 1u) << sequence.bytes.substr(1);
    EXPECT_EQ(DescribeEvent(events[0]), "key " + DescribeKey(sequence.key))
        << sequence.bytes.substr(1);
    EXPECT_TRUE(sequence.key.shift || sequence.key.ctrl || sequence.key.alt);
  }
}

}  // namespace
}  // namespace toolkit::terminal
