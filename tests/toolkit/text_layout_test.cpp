/*
 * Pins down how text is turned into cells: decoding bytes into glyphs, breaking them into lines,
 * aligning a line in its field and taking the access key out of a caption. Offsets and spans count
 * bytes of the text, while widths count screen cells, and the cases use multi-byte and wide
 * characters to keep the two apart. Text that is not valid UTF-8 throughout is read as code page
 * 437, and a character encoded for a text follows the same choice.
 */
#include "toolkit/text_layout.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

struct WrapCase {
  const char* text;
  int width;
  std::vector<std::string> lines;
};

class WrapLinesTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapLinesTest, BreaksBetweenWordsAtTheWidth) {
  EXPECT_EQ(WrapLines(GetParam().text, GetParam().width), GetParam().lines);
}

// "Pick New" takes 8 cells and " Quote" would make 14, over the width of 12, so the line breaks
// there. A text always gives at least one line: "" gives one empty line, and a line feed at the
// end opens another.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLinesTest,
    ::testing::Values(WrapCase{"Pick New Quote Data File then Click 'OK'",
                               12,
                               {"Pick New", "Quote Data", "File then", "Click 'OK'"}},
                      WrapCase{"Version 1.20", 28, {"Version 1.20"}}, WrapCase{"", 10, {""}},
                      WrapCase{"exactly ten", 11, {"exactly ten"}},
                      WrapCase{"exactly ten", 10, {"exactly", "ten"}},
                      WrapCase{"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},  // a long word is cut
                      WrapCase{"ab cdefghijkl", 5, {"ab", "cdefg", "hijkl"}},
                      WrapCase{"one\ntwo three", 20, {"one", "two three"}},  // a line feed breaks
                      WrapCase{"end\n", 20, {"end", ""}},
                      WrapCase{"a    b", 3, {"a", "b"}}));  // the blanks hang at the break

TEST(WrapText, HangingBlanksStayOnTheLineTheyEnd) {
  const std::string text = "aaa bbb";
  const std::vector<LineSpan> lines = WrapText(text, 4, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(text.substr(lines[0].begin, lines[0].end - lines[0].begin), "aaa ");
  // Spans are half-open byte ranges. The second begins at 4, where the first ended with its blank,
  // so no byte falls between the lines and an offset in the text can be matched to a line.
  EXPECT_EQ(lines[1], (LineSpan{4, 7}));
}

TEST(WrapText, CountsCellsOfWideCharacters) {
  // Three wide characters of two cells each in a width of five.
  const std::vector<std::string> lines = WrapLines("\u65E5\u672C\u8A9E", 5);
  // Two characters fill four cells and a third would need six, so the fifth cell stays empty
  // rather than holding half a character.
  EXPECT_EQ(lines, (std::vector<std::string>{"\u65E5\u672C", "\u8A9E"}));
}

// The align values are 0 for left, 1 for right and 2 for centred.
struct AlignCase {
  int field;
  int text;
  int align;
  int offset;
};

// Centred, 15 cells in 27 leave 12 spare and start at 6. Right-aligned, 4 in 12 start at 8. Text
// wider than its field starts at 0, never at a negative offset.
TEST(AlignOffset, CentredStartsAtFloorOfHalfTheSpareCells) {
  const AlignCase cases[] = {
      {28, 12, 2, 8},  // "Version 1.20" in Label2
      {12, 9, 2, 1},   // "File then": floor(3 / 2)
      {27, 15, 2, 6}, {12, 10, 2, 1}, {12, 12, 2, 0}, {5, 9, 2, 0},
      {12, 4, 0, 0},  {12, 4, 1, 8},  {3, 7, 1, 0},
  };
  for (const AlignCase& c : cases) {
    EXPECT_EQ(AlignOffset(c.field, c.text, c.align), c.offset)
        << c.field << " " << c.text << " " << c.align;
  }
}

TEST(ParseAccessKey, TakesOutTheMarker) {
  EXPECT_EQ(ParseAccessKey("E&xit").text, "Exit");
  EXPECT_EQ(ParseAccessKey("E&xit").key, U'x');
  // The offset counts in the text without its marker: x is at 1 in "Exit", though at 2 in "E&xit".
  EXPECT_EQ(ParseAccessKey("E&xit").key_offset, 1u);
  EXPECT_EQ(ParseAccessKey("Fish && Chips").text, "Fish & Chips");
  EXPECT_EQ(ParseAccessKey("Fish && Chips").key, 0u);
  EXPECT_EQ(ParseAccessKey("plain").key, 0u);
  EXPECT_EQ(ParseAccessKey("trailing&").text, "trailing&");
  EXPECT_TRUE(SameAccessKey(U'x', U'X'));
  // 0 stands for no access key, so two captions without one must not match each other.
  EXPECT_FALSE(SameAccessKey(0, 0));
}

TEST(DecodeText, ValidUtf8IsDecoded) {
  const std::vector<Glyph> glyphs = DecodeText("a\xC3\xA9\xE6\x97\xA5");
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[1].code_point, U'\u00E9');
  EXPECT_EQ(glyphs[1].offset, 1u);
  EXPECT_EQ(glyphs[1].length, 2u);
  EXPECT_EQ(glyphs[2].code_point, U'\u65E5');
  EXPECT_EQ(glyphs[2].width, 2);
}

TEST(DecodeText, OtherBytesGoThroughCodePage437) {
  // 0x82 is e acute on DOS; alone it is no UTF-8.
  const std::vector<Glyph> glyphs = DecodeText("caf\x82 \xC9\xCD\xBB");
  ASSERT_EQ(glyphs.size(), 8u);
  EXPECT_EQ(glyphs[3].code_point, U'\u00E9');
  EXPECT_EQ(glyphs[5].code_point, U'\u2554');
  EXPECT_EQ(glyphs[6].code_point, U'\u2550');
  EXPECT_EQ(glyphs[7].code_point, U'\u2557');
}

TEST(DecodeText, OneStrayDosByteMakesTheWholeStringCodePage437) {
  // Judged by parts, "\xCD\xBB" (double line, corner) would read as U+037B.
  const std::vector<Glyph> glyphs = DecodeText("\xC9\xCD\xBB \x82");
  ASSERT_EQ(glyphs.size(), 5u);
  EXPECT_EQ(glyphs[1].code_point, U'\u2550');
  EXPECT_EQ(glyphs[2].code_point, U'\u2557');
  EXPECT_EQ(glyphs[4].code_point, U'\u00E9');
}

// An empty text takes UTF-8. A text already in code page 437 gets the single byte, unless the
// character has none there; then its UTF-8 bytes are used.
TEST(EncodeForText, FollowsTheTextsEncoding) {
  EXPECT_EQ(EncodeForText(U'\u00E9', ""), "\xC3\xA9");
  EXPECT_EQ(EncodeForText(U'\u00E9', "caf\x82"), "\x82");
  EXPECT_EQ(EncodeForText(U'\u65E5', "caf\x82"), "\xE6\x97\xA5");  // none in code page 437
}

}  // namespace
}  // namespace toolkit
