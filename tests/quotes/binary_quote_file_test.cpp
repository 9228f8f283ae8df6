/*
 * Exercises picking a random quotation from a binary quote file: a 22-byte text, a 16-bit count,
 * an index of 6-byte entries, then the scrambled lines the entries point at. Entry 1 is the title,
 * so quotations start at entry 2. Tests write a file into a scratch directory, by hand or through
 * the converter, and script the random draws, which makes each pick predictable. Damaged files are
 * checked by the message of the failure they raise, once without and once with the title asked
 * for.
 */
#include "quotes/binary_quote_file.h"

#include <gtest/gtest.h>

#include "platform/failure.h"

#include <map>
#include <string>
#include <vector>

#include "quotes/converter.h"
#include "quotes/line_scrambler.h"
#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"

namespace {

using testing_support::PrintTo;

using platform::Failure;
using testing_support::HandBuiltBinaryFile;
using testing_support::PutInt16;
using testing_support::PutInt32;
using testing_support::ScratchDirectory;
using testing_support::ScriptedSource;
using testing_support::WriteBytes;

// Scrambles one line as the file stores it. Every line starts afresh from kStartValue, so a line
// can be decoded without those before it.
std::string S(std::string line) {
  return quotes::EncodeLine(line, quotes::kStartValue);
}

// Tallies the quotations over `picks` reads that share one source, so each read goes on along the
// spread of draws. For exact equal counts, `picks` should be a multiple of the number of
// quotations: 80 picks over 4 give 20 each.
std::map<std::string, int> PickCounts(const std::string& directory, const std::string& name,
                                      int picks) {
  ScriptedSource source(testing_support::EvenlySpreadDraws(picks));
  std::map<std::string, int> counts;
  for (int i = 0; i < picks; ++i) {
    ++counts[quotes::ReadBinQuote(directory, name, false, source).quote];
  }
  return counts;
}

std::string FailureMessage(const std::string& directory, const std::string& name, bool show_title) {
  ScriptedSource source({0.5});
  try {
    quotes::ReadBinQuote(directory, name, show_title, source);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

TEST(ReadBinQuote, TwoEntriesAlwaysGiveTheSecond) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.BIN", HandBuiltBinaryFile({S("Title"), S("The one")}));
  EXPECT_EQ(PickCounts(dir.path(), "Q.BIN", 10), (std::map<std::string, int>{{"The one", 10}}));
}

TEST(ReadBinQuote, EveryQuotationEquallyOftenAndNeverTheTitle) {
  ScratchDirectory dir;
  // The empty line is a quotation with length 0 and must get its full share of the picks.
  WriteBytes(dir / "Q.BIN", HandBuiltBinaryFile({S("Title"), S("a"), S(""), S("c"), S("d")}));
  EXPECT_EQ(PickCounts(dir.path(), "Q.BIN", 80),
            (std::map<std::string, int>{{"a", 20}, {"", 20}, {"c", 20}, {"d", 20}}));
}

TEST(ReadBinQuote, ReadsWhatTheConverterWrote) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", "Wise Words\r\nfirst\r\n\x1A");
  quotes::ConvertToBinary(dir / "Q.DAT", dir / "Q.BIN");
  ScriptedSource source({0.3});
  // The name is given in lower case although the file on disk is Q.BIN, so this also covers
  // finding a file whatever its case.
  const quotes::QuotePick pick = quotes::ReadBinQuote(dir.path(), "q.bin", true, source);
  EXPECT_EQ(pick.quote, "first");
  EXPECT_EQ(pick.title, "Wise Words");
}

TEST(ReadBinQuote, FilesBeyondFiveThousandFourHundredFiftyEightEntriesReadCorrectly) {
  // Index positions beyond 32767 are computed in 32 bits.
  ScratchDirectory dir;
  std::vector<std::string> lines{"Title"};
  // With the title this makes 32767 entries, the most a signed 16-bit count can hold.
  for (int i = 1; i < 32767; ++i) {
    lines.push_back("quotation " + std::to_string(i));
  }
  WriteBytes(dir / "BIG.DAT", testing_support::CrLfLines(lines));
  quotes::ConvertToBinary(dir / "BIG.DAT", dir / "BIG.BIN");
  // Entry n starts at 1-based byte 25 + 6 * (n - 1), and quotation 5457 is entry 5458: 25 + 6 *
  // 5457 = 32767, the last position that fits 16 bits. Quotation 5458 is the first beyond, at
  // 32773.
  for (int chosen : {1, 5457, 5458, 5459, 20000, 32766}) {
    // The draw that picks entry chosen + 1.
    ScriptedSource source({(chosen - 0.5) / 32766.0});
    EXPECT_EQ(quotes::ReadBinQuote(dir.path(), "BIG.BIN", false, source).quote,
              "quotation " + std::to_string(chosen));
  }
}

TEST(ReadBinQuote, GivesTheTitleOnlyWhenAsked) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.BIN", HandBuiltBinaryFile({S("My Title"), S("q")}));
  WriteBytes(dir / "E.BIN", HandBuiltBinaryFile({S(""), S("q")}));
  ScriptedSource source({0.5});
  // A title not asked for is nullopt, while an empty title that was asked for is "": callers can
  // tell the two apart.
  EXPECT_EQ(quotes::ReadBinQuote(dir.path(), "Q.BIN", false, source).title, std::nullopt);
  EXPECT_EQ(quotes::ReadBinQuote(dir.path(), "Q.BIN", true, source).title, "My Title");
  EXPECT_EQ(quotes::ReadBinQuote(dir.path(), "E.BIN", true, source).title, "");
}

TEST(ReadBinQuote, WithoutTheTitleEntryOneIsNotRead) {
  // Entry 1 points at position 0, which would stop the program if it were read.
  std::string bytes = "Quote Binary File 1.20";
  PutInt16(bytes, 2);
  PutInt32(bytes, 0);
  PutInt16(bytes, 4);
  // Positions count from 1: 22 bytes of text, 2 of count and two entries of 6 make 36, so the
  // first line starts at 37.
  PutInt32(bytes, 37);
  PutInt16(bytes, 2);
  bytes += S("ok");
  ScratchDirectory dir;
  WriteBytes(dir / "Q.BIN", bytes);
  ScriptedSource source({0.5});
  EXPECT_EQ(quotes::ReadBinQuote(dir.path(), "Q.BIN", false, source).quote, "ok");
  EXPECT_EQ(FailureMessage(dir.path(), "Q.BIN", true), "Bad record number");
}

TEST(ReadBinQuote, AnyHeaderTextAndBytesAfterTheLinesChangeNothing) {
  ScratchDirectory dir;
  // The other text is also 22 bytes long, which keeps the count and the index where they belong.
  WriteBytes(dir / "Q.BIN",
             HandBuiltBinaryFile({S("T"), S("a"), S("b")}, "Something else 22 long") +
                 "trailing bytes that no entry points at");
  EXPECT_EQ(PickCounts(dir.path(), "Q.BIN", 10), (std::map<std::string, int>{{"a", 5}, {"b", 5}}));
}

TEST(ReadBinQuote, ALineCutShortByTheEndDecodesFromZeroBytes) {
  ScratchDirectory dir;
  std::string bytes = HandBuiltBinaryFile({S("T"), S("abcdef")});
  bytes.resize(bytes.size() - 3);
  WriteBytes(dir / "Q.BIN", bytes);
  // The missing bytes count as zeros before decoding, so the expected tail is whatever zeros
  // decode to, not NULs.
  std::string expected = S("abcdef").substr(0, 3) + std::string(3, '\0');
  quotes::DecodeLine(expected, quotes::kStartValue);
  ScriptedSource source({0.5});
  EXPECT_EQ(quotes::ReadBinQuote(dir.path(), "Q.BIN", false, source).quote, expected);
}

struct BinFailureCase {
  const char* name;
  std::string bytes;
  const char* without_title;
  const char* with_title;
};

std::string HeaderAndCount(std::int16_t count) {
  std::string bytes = "Quote Binary File 1.20";
  PutInt16(bytes, count);
  return bytes;
}

// Appends one index entry. Calls nest, and the innermost one writes entry 1.
std::string WithEntry(std::string bytes, std::int32_t position, std::int16_t length) {
  PutInt32(bytes, position);
  PutInt16(bytes, length);
  return bytes;
}

class ReadBinQuoteFails : public ::testing::TestWithParam<BinFailureCase> {};

TEST_P(ReadBinQuoteFails, WithTheMessage) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.BIN", GetParam().bytes);
  EXPECT_EQ(FailureMessage(dir.path(), "Q.BIN", false), GetParam().without_title);
  EXPECT_EQ(FailureMessage(dir.path(), "Q.BIN", true), GetParam().with_title);
}

// The rows differ in which entry is bad. With a count of 1, entry 2 would start at byte 31, where
// only the one-byte title is left, hence the input past the end. A negative title length matters
// only when the title is read, so that row alone has two different outcomes.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadBinQuoteFails,
    ::testing::Values(
        BinFailureCase{"EmptyFile", "", "Bad record number", "Bad record number"},
        BinFailureCase{"CountZero", HeaderAndCount(0), "Bad record number", "Bad record number"},
        BinFailureCase{"NegativeCount", WithEntry(HeaderAndCount(-3), 43, 1) + "T",
                       "Bad record number", "Bad record number"},
        BinFailureCase{"CountOneIsATitleWithoutQuotation",
                       WithEntry(HeaderAndCount(1), 31, 1) + S("T"), "Input past end of file",
                       "Input past end of file"},
        BinFailureCase{"QuotationAtPositionZero",
                       WithEntry(WithEntry(HeaderAndCount(2), 37, 1), 0, 1) + S("T"),
                       "Bad record number", "Bad record number"},
        BinFailureCase{"NegativeQuotationLength",
                       WithEntry(WithEntry(HeaderAndCount(2), 37, 1), 38, -1) + S("T"),
                       "Illegal function call", "Illegal function call"},
        BinFailureCase{"NegativeTitleLength",
                       WithEntry(WithEntry(HeaderAndCount(2), 37, -5), 37, 1) + S("q"),
                       "(no failure)", "Illegal function call"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBinQuote, AMissingFileIsFileNotFound) {
  ScratchDirectory dir;
  EXPECT_EQ(FailureMessage(dir.path(), "NONE.BIN", false), "File not found");
}

}  // namespace
