// Code page 437, UTF-8, the cells of each character and the terminal-safe
// form of stored text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/cell_width.h"
#include "text/cp437.h"
#include "text/terminal_safe.h"
#include "text/utf8.h"

namespace text {
namespace {

TEST(IsValidUtf8, RejectsOverlongSurrogatesAndTruncation) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong "/"
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(IsValidUtf8("\xE6\x97"));          // cut short
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
}

// Valid as a whole when every sequence from the first byte on reads, one
// after the other.
bool ValidSequenceBySequence(std::string_view bytes) {
  char32_t cp;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8SequenceAt(bytes, i, &cp);
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

TEST(IsValidUtf8, AgreesWithTheSequencesAtEveryPlaceInABlock) {
  // Every string of one and two bytes, every three-byte string that begins
  // with a byte from 128 up, and one of each kind of four-byte sequence, each
  // set among ASCII at every offset across two blocks of sixteen, so that
  // the block scan meets it at its start, its middle, its end and across
  // two blocks.
  std::vector<std::string> pieces;
  for (int a = 0; a < 256; ++a) {
    pieces.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) {
      pieces.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
  }
  std::vector<std::string> threes;
  for (int a = 0x80; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (int c : {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF}) {
        threes.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
      }
    }
  }
  for (const char* four : {"\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                           "\xF0\x8F\xBF\xBF", "\xF1\x80\x80", "\xF8\x88\x80\x80\x80"}) {
    pieces.push_back(four);
  }
  std::size_t valid = 0;
  std::size_t invalid = 0;
  for (const std::string& piece : pieces) {
    for (std::size_t offset : {0, 1, 7, 8, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33}) {
      const std::string framed = std::string(offset, 'a') + piece + std::string(40 - offset, 'z');
      const bool expected = ValidSequenceBySequence(framed);
      ASSERT_EQ(IsValidUtf8(framed), expected) << testing::PrintToString(framed);
      (expected ? valid : invalid) += 1;
    }
    ASSERT_EQ(IsValidUtf8(piece), ValidSequenceBySequence(piece)) << testing::PrintToString(piece);
  }
  for (const std::string& three : threes) {
    for (std::size_t offset : {0, 1, 13, 14, 15, 16, 17, 30}) {
      const std::string framed = std::string(offset, 'a') + three + std::string(20, 'z');
      ASSERT_EQ(IsValidUtf8(framed), ValidSequenceBySequence(framed))
          << testing::PrintToString(framed);
    }
  }
  // Both answers were met many times.
  EXPECT_GT(valid, 100000u);
  EXPECT_GT(invalid, 100000u);
  // A long run of ASCII with a fault only at its very end.
  EXPECT_TRUE(IsValidUtf8(std::string(1000, 'x') + "\xE6\x97\xA5"));
  EXPECT_FALSE(IsValidUtf8(std::string(1000, 'x') + "\xE6\x97"));
  EXPECT_FALSE(IsValidUtf8(std::string(1000, 'x') + "\x80" + std::string(31, 'y')));
}

TEST(Cp437ToUtf8, SpellsEveryByteAsItsGlyphAndLeavesAsciiAlone) {
  // Every byte in turn between ASCII on both sides, then all of them at once.
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    std::string expected = "<";
    AppendUtf8(expected, b < 0x80 ? char32_t{b} : Cp437ToUnicode(b));
    expected += ">";
    EXPECT_EQ(Cp437ToUtf8(std::string("<") + static_cast<char>(b) + ">"), expected) << byte;
    every += static_cast<char>(b);
  }
  const std::string spelt = Cp437ToUtf8(every);
  EXPECT_EQ(spelt.substr(0, 128), every.substr(0, 128));
  EXPECT_EQ(spelt.substr(128, 2), "\xC3\x87");  // 128 is a capital C cedilla
  EXPECT_TRUE(IsValidUtf8(spelt));
  EXPECT_EQ(Cp437ToUtf8(""), "");
}

TEST(ToUtf8, GivesValidUtf8BackAsItIsAndAnyOtherTextThroughTheCodePage) {
  EXPECT_EQ(ToUtf8(std::string("nul\0inside", 11)), std::string("nul\0inside", 11));
  EXPECT_EQ(ToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
  // One byte that is not UTF-8 sends the whole string through the code page.
  EXPECT_EQ(ToUtf8("caf\xC3\xA9 caf\x82"), "caf\xE2\x94\x9C\xE2\x8C\x90 caf\xC3\xA9");
}

TEST(Cp437, ControlBytesHaveGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x0A), U'\u25D9');
  EXPECT_EQ(Cp437ToUnicode(0x1B), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
}

TEST(Cp437, EveryByteRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(byte)));
    ASSERT_TRUE(back.has_value()) << byte;
    EXPECT_EQ(*back, byte);
  }
}

TEST(DisplayGlyph, NoControlCodePointReachesACell) {
  for (char32_t cp = 0; cp < 0x200; ++cp) {
    const char32_t shown = DisplayGlyph(cp);
    EXPECT_FALSE(shown < 32 || shown == 127 || (shown >= 128 && shown < 160))
        << static_cast<unsigned>(cp);
  }
  EXPECT_EQ(DisplayGlyph(U'\u0085'), Cp437ToUnicode(0x85));
}

struct TerminalCase {
  const char* name;
  std::string bytes;
  std::string shown;
};

class TerminalTextTest : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(TerminalTextTest, ShowsTheTextWithoutControls) {
  EXPECT_EQ(ToTerminalText(GetParam().bytes), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalTextTest,
    ::testing::Values(
        TerminalCase{"Plain", "Plain text\tand a tab\nand a break",
                     "Plain text\tand a tab\nand a break"},
        // Escape sequences go whole, never leaving their tail behind.
        TerminalCase{"ClearScreen", "a\x1b[2Jb", "ab"},
        TerminalCase{"Colour", "\x1b[32mgreen\x1b[0m and \x1b[38;5;196mred", "green and red"},
        TerminalCase{"PrivateCsi", "a\x1b[?1049hb\x1b[>0;1c", "ab"},
        TerminalCase{"CsiWithIntermediate", "a\x1b[1 qb", "ab"},
        TerminalCase{"Osc52ByBell", "x\x1b]52;c;aGk=\x07y", "xy"},
        TerminalCase{"OscByST", "x\x1b]0;title \xC3\xA9\x1b\\y", "xy"},
        TerminalCase{"OscHyperlink", "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", "link"},
        TerminalCase{"Dcs", "a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},
        TerminalCase{"SosPmApc", "a\x1bXsos\x1b\\b\x1b^pm\x1b\\c\x1b_apc\x1b\\d", "abcd"},
        TerminalCase{"StringCancelled",
                     "a\x1b]0;x\x18"
                     "b",
                     "ab"},
        TerminalCase{"StringCutShort", "a\x1b]0;never ended\nb", "a"},
        TerminalCase{"TwoByte",
                     "a\x1b"
                     "7b\x1b"
                     "8c\x1b"
                     "cd\x1b=e",
                     "abcde"},
        TerminalCase{"Charset", "a\x1b(Bb\x1b)0c\x1b#8d", "abcd"},
        TerminalCase{"EscapeBeforeAControl", "a\x1b\nb", "a\nb"},
        TerminalCase{"EscapeAtTheEnd", "ab\x1b", "ab"},
        TerminalCase{"CsiBrokenOff", "a\x1b[12\nb", "a\nb"},
        TerminalCase{"C1InUtf8",
                     "a\xC2\x9B"
                     "2Jb\xC2\x85",
                     "ab"},
        TerminalCase{"C1OscInUtf8",
                     "a\xC2\x9D"
                     "0;t\xC2\x9C"
                     "b",
                     "ab"},
        TerminalCase{"CarriageReturnAndDel",
                     "a\rb\x7f"
                     "c\x01",
                     "abc"},
        TerminalCase{"Utf8Kept", "caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},
        // Not UTF-8: code page 437; its bytes 128 to 159 are letters there.
        TerminalCase{"DosBytes", "caf\x82 \x9B\x1b[m", "caf\xC3\xA9 \xC2\xA2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The quick way for text with nothing to leave out gives what the walk code
// point by code point gives, for every kind of text: ASCII, UTF-8, code page
// 437 bytes, control bytes, escape sequences, C1 controls, tabs and line
// feeds, each at every place in a word of eight.
TEST(ToTerminalText, GivesWhatTheWalkByCodePointGives) {
  const std::vector<std::string> pieces = {
      "",
      "plain ASCII text, long enough to span a few words of eight",
      "tab\there and a line feed\nthere\n",
      "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xC2\xA0nbsp \xC2\xBF",
      "\xC9\xCD\xCD\xBB box \xBA \xC8\xCD\xBC",  // code page 437
      "caf\x82 \x9B\x90\x9D\x85",                // 437 bytes that are C1 numbers
      "\xC3\xA9 then a lone \xC3",               // cut short: read through 437
      "bell\x07 nul\x01 cr\r del\x7F esc\x1b",
      "a\x1b[2Jb\x1b[32mgreen\x1b[0m",
      "x\x1b]52;c;aGk=\x07y\x1b]0;t\x1b\\z\x1bPq\x1b\\",
      "a\xC2\x9B"
      "2Jb\xC2\x85 c\xC2\x9D"
      "0;t\xC2\x9C",
      "\xC2\x80\xC2\x9F\xC2\xA0\xC2",
      "\xC2",
      "\x82\x1b[m\xC2\x9B",
  };
  std::vector<std::string> cases;
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at <= 9; ++at) {
      cases.push_back(std::string(at, 'a') + piece);
      cases.push_back(std::string(at, 'a') + piece + std::string(9 - at, 'b'));
    }
  }
  // Every byte, and every pair of bytes, alone and across a word's edge.
  for (int first = 0; first < 256; ++first) {
    cases.push_back(std::string(1, static_cast<char>(first)));
    for (int second = 0; second < 256; ++second) {
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      cases.push_back(pair);
      cases.push_back("1234567" + pair + "89");
      cases.push_back(
          "\xC3\xA9"
          "23456" +
          pair);
    }
  }
  std::size_t differing = 0;
  for (const std::string& bytes : cases) {
    if (ToTerminalText(bytes) != ToTerminalTextByCodePoint(bytes)) {
      ADD_FAILURE() << "differs for: " << ::testing::PrintToString(bytes);
      if (++differing == 10) {
        break;
      }
    }
  }
  // Both ways are taken among the cases.
  EXPECT_EQ(ToTerminalText("a\x1b[2Jb"), "ab");
  EXPECT_EQ(ToTerminalText("caf\x82\tx\n"), "caf\xC3\xA9\tx\n");
}

TEST(ToTerminalLine, KeepsAMessageOnOneLine) {
  EXPECT_EQ(ToTerminalLine("two\nlines\x1b[H.BIN\tx\r\xC2\x9B"), "two?lines?.BIN?x??");
  // A whole sequence is one mark, and the text after it stays.
  EXPECT_EQ(ToTerminalLine("\x1b]0;pwned\x07\x1b[2J.BIN"), "??.BIN");
  EXPECT_EQ(ToTerminalLine("esc\x1b[2Jclear"), "esc?clear");
  EXPECT_EQ(ToTerminalLine("caf\x82"), "caf\xC3\xA9");
  EXPECT_EQ(ToTerminalLine("\xE6\x97\xA5"), "\xE6\x97\xA5");
}

TEST(ToUtf8, KeepsControlsAndDecodesLikeTheWindows) {
  EXPECT_EQ(ToUtf8("a\x1b"
                   "b"),
            "a\x1b"
            "b");
  EXPECT_EQ(ToUtf8("\xC9\xCD\xBB"), "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");
}

TEST(IsTerminalControl, OnlyLineFeedAndTabPassAmongControls) {
  for (char32_t cp = 0; cp < 0x100; ++cp) {
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    EXPECT_EQ(IsTerminalControl(cp), control && cp != U'\n' && cp != U'\t') << unsigned(cp);
  }
}

// Widths are the C library's whatever the program's own locale is: the
// tests run in the "C" locale, where the library itself knows no width.
TEST(CodePointWidth, ComesFromTheLibrarysUtf8Table) {
  struct {
    char32_t code_point;
    int width;
  } const cases[] = {
      {U'a', 1},          {U'\u00E9', 1}, {U'\u0301', 0},     {U'\u0947', 0},
      {U'\u093F', 1},  // a spacing vowel sign: one cell, as tmux and xterm give it
      {U'\u65E5', 2},     {U'\u2614', 2}, {U'\U0001F600', 2}, {U'\uFE0F', 0},
      {U'\u200D', 0},     {U'\u0085', 1},  // a C1 control shows as a code page 437 glyph
      {U'\U000E0001', 0}, {U'\u0378', 1},  // unassigned: one replacement mark
  };
  for (const auto& c : cases)
    EXPECT_EQ(CodePointWidth(c.code_point), c.width) << std::hex << static_cast<int>(c.code_point);
  EXPECT_TRUE(IsMark(U'\u0301'));
  EXPECT_TRUE(IsMark(U'\uFE0F'));
  EXPECT_FALSE(IsMark(U'\u200D'));
  EXPECT_FALSE(IsMark(U'a'));
}

TEST(Utf8Width, SumsTheCellsOfEachCodePoint) {
  EXPECT_EQ(Utf8Width(""), 0);
  EXPECT_EQ(Utf8Width("plain"), 5);
  EXPECT_EQ(Utf8Width("\xE6\x97\xA5\xE6\x9C\xAC"), 4);  // two ideographs
  EXPECT_EQ(Utf8Width("e\xCC\x81"), 1);                 // e and a combining acute
  EXPECT_EQ(Utf8Width("\xF0\x9F\x98\x80!"), 3);         // an emoji, then "!"
  EXPECT_EQ(Utf8Width("a\xFF"
                      "b"),
            3);  // a stray byte: one cell
}

}  // namespace
}  // namespace text
