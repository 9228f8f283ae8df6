/*
 * Checks the byte-wise scrambling of a line against fixed tables and against itself. Encoding adds
 * to each byte the plain byte before it, or the start value for the first, modulo 256; decoding
 * has to undo this from left to right, since each step needs the plain byte just recovered. Both
 * functions change the line in place and also return the result, so the tests look at both.
 * Decoding needs the start value used for encoding.
 */
#include "quotes/line_scrambler.h"

#include <gtest/gtest.h>

#include "platform/failure.h"
#include "tests/platform/case_names.h"

#include <random>
#include <string>

namespace {

using testing_support::PrintTo;

// Takes ints so that the tables can write bytes as 0 to 255 and as sums such as 98 + 97, whether
// or not char is signed. A zero byte is kept, where a string literal would end at it.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes += static_cast<char>(v);
  }
  return bytes;
}

struct ScrambleCase {
  const char* name;
  std::int16_t start_value;
  std::string plain;
  std::string scrambled;
};

class Scramble : public ::testing::TestWithParam<ScrambleCase> {};

// The same string goes through both calls, so decoding starts from what encoding left in it, not
// from the table's copy.
TEST_P(Scramble, EncodesToTheseBytesAndDecodesBack) {
  const ScrambleCase& c = GetParam();
  std::string line = c.plain;
  EXPECT_EQ(quotes::EncodeLine(line, c.start_value), c.scrambled);
  EXPECT_EQ(line, c.scrambled) << "encoded in place";
  EXPECT_EQ(quotes::DecodeLine(line, c.start_value), c.plain);
  EXPECT_EQ(line, c.plain) << "decoded in place";
}

// "ManyWrapsInARow" goes 255 + 200 = 455, stored as 199, then twice 255 + 255 = 510, stored as
// 254, then 1 + 255 = 256, stored as 0. In "LineEndAndMarkBytes" the 10 stays 10 because the byte
// before it is 0, and the last byte is 255 + 26 = 281, stored as 25.
INSTANTIATE_TEST_SUITE_P(
    Table, Scramble,
    ::testing::Values(
        ScrambleCase{"Empty", 90, "", ""},
        ScrambleCase{"FirstByteGetsTheStartValue", 90, "T", Bytes({84 + 90})},
        ScrambleCase{"EachByteGetsThePlainOneBefore", 90, "ab", Bytes({97 + 90, 98 + 97})},
        // 200 after 100 is stored as 44; 100 after the start value 90 as 190.
        ScrambleCase{"SumsAbove255Wrap", 90, Bytes({100, 200}), Bytes({190, 44})},
        ScrambleCase{"ManyWrapsInARow", 200, Bytes({255, 255, 255, 1}), Bytes({199, 254, 254, 0})},
        ScrambleCase{"LineEndAndMarkBytes", 90, Bytes({0, 10, 13, 26, 255}),
                     Bytes({90, 10, 23, 39, 25})},
        ScrambleCase{"StartValueZero", 0, Bytes({5, 0}), Bytes({5, 5})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scramble, TheStartValueIsNinety) {
  EXPECT_EQ(quotes::kStartValue, 90);
}

TEST(Scramble, RoundTripsEveryLineForEveryStartValue) {
  // The fixed seed gives the same lines on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int start = 0; start <= 255; ++start) {
    for (int n = 0; n < 8; ++n) {
      // Lengths run from 0 to 299, so empty lines can occur too.
      std::string plain(random() % 300, '\0');
      for (char& c : plain) {
        c = static_cast<char>(random() & 0xFF);
      }
      std::string line = plain;
      quotes::EncodeLine(line, static_cast<std::int16_t>(start));
      std::string again = plain;
      EXPECT_EQ(quotes::EncodeLine(again, static_cast<std::int16_t>(start)), line)
          << "encoding is the same every time";
      ASSERT_EQ(quotes::DecodeLine(line, static_cast<std::int16_t>(start)), plain)
          << "start " << start;
    }
  }
}

// A start value one too high makes the first byte one too low, which makes the next one too high,
// and so on in turn: "Qu" comes back as "Pv". The error never dies out, so no byte of the line may
// match.
TEST(Scramble, ADifferentStartValueGarblesEveryByte) {
  std::string line = "Quotations are the wisdom of many";
  const std::string plain = line;
  quotes::EncodeLine(line, quotes::kStartValue);
  quotes::DecodeLine(line, quotes::kStartValue + 1);
  // The sizes must agree before the loop indexes both strings.
  ASSERT_EQ(line.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_NE(line[i], plain[i]) << "byte " << i;
  }
}

}  // namespace
