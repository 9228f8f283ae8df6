/*
 * Exercises quotes::ReadDatQuote, which picks one quotation at random from a text collection whose
 * first line is a title. The tests write small files into a scratch directory and pass in a source
 * with known draws, so the expected quotation can be worked out by hand. Tables cover where lines
 * begin and end and which inputs must fail. Two further sources change the file from inside
 * Draw(), which works because the reader asks for its draw after counting the lines and before
 * fetching the chosen one. A generated collection of 20011 quotations checks picks deep inside a
 * long file.
 */
#include "quotes/text_quote_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "platform/failure.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"

namespace {

using testing_support::PrintTo;

using platform::Failure;
using testing_support::CrLfLines;
using testing_support::ScratchDirectory;
using testing_support::ScriptedSource;
using testing_support::WriteBytes;

// One source serves all the picks, and each pick takes one draw, so every stratum of [0, 1) is
// used once. The counts are therefore exact, not statistical: with 60 picks and two candidates, 30
// draws lie below 0.5 and 30 above. Choose `picks` as a multiple of the number of candidates, or
// the shares come out uneven.
std::map<std::string, int> PickCounts(const std::string& directory, const std::string& name,
                                      int picks) {
  ScriptedSource source(testing_support::EvenlySpreadDraws(picks));
  std::map<std::string, int> counts;
  for (int i = 0; i < picks; ++i) {
    ++counts[quotes::ReadDatQuote(directory, name, false, source).quote];
  }
  return counts;
}

TEST(ReadDatQuote, ATitleAndOneQuotationAlwaysGivesThatQuotation) {
  ScratchDirectory dir;
  WriteBytes(dir / "ONE.DAT", "Title\r\nThe only one\r\n");
  EXPECT_EQ(PickCounts(dir.path(), "ONE.DAT", 20),
            (std::map<std::string, int>{{"The only one", 20}}));
}

TEST(ReadDatQuote, EveryQuotationEquallyOftenAndNeverTheTitle) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", CrLfLines({"Title", "q1", "q2", "", "q4", "q5"}));
  // 100 draws spread evenly over [0, 1): 20 for each of the five candidates,
  // the empty line among them.
  EXPECT_EQ(PickCounts(dir.path(), "Q.DAT", 100),
            (std::map<std::string, int>{{"q1", 20}, {"q2", 20}, {"", 20}, {"q4", 20}, {"q5", 20}}));
}

TEST(ReadDatQuote, TheEndsOfTheUnitIntervalPickTheFirstAndLastQuotation) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", CrLfLines({"Title", "first", "middle", "last"}));
  // The second draw is the largest double below 1. It guards against rounding that would carry the
  // pick one past the last line.
  ScriptedSource source({0.0, std::nextafter(1.0, 0.0)});
  EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "Q.DAT", false, source).quote, "first");
  EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "Q.DAT", false, source).quote, "last");
}

struct CandidateCase {
  // Becomes the suffix of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  std::string text;
  std::map<std::string, int> counts;  // over 60 evenly spread draws
};

class ReadDatQuoteCandidates : public ::testing::TestWithParam<CandidateCase> {};

TEST_P(ReadDatQuoteCandidates, AreTheLinesAfterTheTitle) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", GetParam().text);
  EXPECT_EQ(PickCounts(dir.path(), "Q.DAT", 60), GetParam().counts);
}

// 60 draws divide evenly by both two and three candidates, giving 30 or 20 each. The literal with
// \x1A is split because a hex escape takes every hex digit after it, and the "c" would be read as
// part of the number.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDatQuoteCandidates,
    ::testing::Values(
        CandidateCase{"FinalLineEndAddsNone", "T\r\na\r\nb\r\n", {{"a", 30}, {"b", 30}}},
        CandidateCase{"NoFinalLineEnd", "T\r\na\r\nb", {{"a", 30}, {"b", 30}}},
        CandidateCase{"DoubledFinalLineEndAddsAnEmptyOne",
                      "T\r\na\r\nb\r\n\r\n",
                      {{"a", 20}, {"b", 20}, {"", 20}}},
        CandidateCase{"NothingAfterTheEndOfFileMark",
                      "T\r\na\r\nb\r\n\x1A"
                      "c\r\nd\r\n",
                      {{"a", 30}, {"b", 30}}},
        CandidateCase{
            "LineFeedsStayInsideAQuotation", "T\r\na\nb\r\nc\r\n", {{"a\nb", 30}, {"c", 30}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDatQuote, GivesTheTitleOnlyWhenAskedAndOnEveryPick) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", "My Title\r\nq\r\n");
  WriteBytes(dir / "E.DAT", "\r\nq\r\n");
  // The single value repeats for all four picks, and each file has one quotation, so only the
  // title can differ.
  ScriptedSource source({0.5});
  EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "Q.DAT", false, source).title, std::nullopt);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "Q.DAT", true, source).title, "My Title");
  }
  // An empty first line is still a title: the result holds an empty string, unlike the nullopt of
  // a pick that did not ask for it.
  EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "E.DAT", true, source).title, "");
}

TEST(ReadDatQuote, DrawsOncePerPick) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", "T\r\na\r\nb\r\n");
  ScriptedSource source({0.5});
  quotes::ReadDatQuote(dir.path(), "Q.DAT", true, source);
  quotes::ReadDatQuote(dir.path(), "Q.DAT", false, source);
  // Asking for the title must not cost a second draw, or scripted sequences would slip out of step
  // with the picks.
  EXPECT_EQ(source.draws(), 2u);
}

struct FailureCase {
  const char* name;
  std::string text;  // empty name: no file at all
  const char* message;
};

class ReadDatQuoteFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReadDatQuoteFails, WithTheMessage) {
  ScratchDirectory dir;
  // The name decides, not the text: MissingFile and EmptyFile both have empty text, but only
  // EmptyFile gets a file on disk.
  if (std::string(GetParam().name) != "MissingFile") {
    WriteBytes(dir / "Q.DAT", GetParam().text);
  }
  ScriptedSource source({0.5});
  for (bool show_title : {false, true}) {
    try {
      quotes::ReadDatQuote(dir.path(), "Q.DAT", show_title, source);
      // FAIL() records the failure and returns without throwing, so the handler below sees only
      // what the reader threw.
      FAIL() << "picked a quotation";
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), GetParam().message);
      EXPECT_EQ(failure.site().module, platform::kStartupModule);
    }
  }
}

// In LineFeedsOnly a bare line feed ends no line, so the whole file is one title with no quotation
// after it, just as in TitleOnlyWithoutLineEnd.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadDatQuoteFails,
    ::testing::Values(FailureCase{"MissingFile", "", "File not found"},
                      FailureCase{"EmptyFile", "", "Input past end of file"},
                      FailureCase{"EndOfFileMarkFirst",
                                  "\x1A"
                                  "T\r\nq\r\n",
                                  "Input past end of file"},
                      FailureCase{"TitleOnly", "Title\r\n", "Input past end of file"},
                      FailureCase{"TitleOnlyWithoutLineEnd", "Title", "Input past end of file"},
                      FailureCase{"LineFeedsOnly", "Title\nq1\nq2\n", "Input past end of file"}),
    [](const auto& info) { return std::string(info.param.name); });

// Truncates the file between the count and the pick.
class TruncatingSource final : public platform::UniformSource {
 public:
  explicit TruncatingSource(std::string path) : path_(std::move(path)) {}
  double Draw() override {
    // Three bytes are exactly "T\r\n" in the test below, leaving the title and no quotation.
    // EXPECT is used since ASSERT needs a function returning void.
    EXPECT_EQ(::truncate(path_.c_str(), 3), 0);
    // Among the three quotations counted, 0.99 falls in the last third and asks for "c", which is
    // gone by then.
    return 0.99;
  }

 private:
  std::string path_;
};

TEST(ReadDatQuote, AFileThatLosesLinesBetweenThePassesFails) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", "T\r\na\r\nb\r\nc\r\n");
  TruncatingSource source(dir / "Q.DAT");
  try {
    quotes::ReadDatQuote(dir.path(), "Q.DAT", false, source);
    FAIL() << "picked a lost line";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Input past end of file");
  }
}

// A collection longer than the reader's table of line starts, with every
// line rule somewhere in it: a line feed that is data, a carriage return that
// is data after it, NULs, empty lines, a line end split by a NUL.
std::string LongCollection(int quotations, std::vector<std::string>& lines) {
  // The title goes into the bytes but not into `lines`, so lines[i] is quotation i counted from
  // zero, matching the index a draw selects.
  std::string bytes = "Long collection\r\n";
  for (int i = 0; i < quotations; ++i) {
    std::string line = "quotation " + std::to_string(i);
    switch (i % 7) {
      case 1:
        bytes += line + "\nwith a second row\r\n";
        line += "\nwith a second row";
        break;
      case 2:
        bytes += line + "\n\rand a kept return\r\n";
        line += "\n\rand a kept return";
        break;
      case 3:
        // The NULs are in the file but not in the expected line: one before the text, one between
        // the carriage return and line feed that still end it. The explicit lengths are needed
        // because a string built from a plain literal would stop at the first NUL.
        bytes += std::string("\0", 1) + line + std::string("\r\0\n", 3);
        break;
      case 4:
        bytes += "\r\n";
        line.clear();
        break;
      default:
        bytes += line + "\r\n";
    }
    lines.push_back(line);
  }
  return bytes;
}

TEST(ReadDatQuote, EveryLineOfACollectionLongerThanTheTableOfStartsIsPickedRight) {
  ScratchDirectory dir;
  std::vector<std::string> lines;
  WriteBytes(dir / "LONG.DAT", LongCollection(20011, lines));
  const int count = static_cast<int>(lines.size());
  // The first and last lines, and lines on and beside noted starts.
  std::vector<int> chosen = {0, 1, count - 1, count - 2};
  // 613 leaves 4 when divided by 7, so seven steps in a row meet all seven values of i % 7 (5, 2,
  // 6, 3, 0, 4, 1), and so every line form in LongCollection.
  for (int i = 5; i < count; i += 613) {
    chosen.push_back(i);
  }
  for (int i : {2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192, 8193, 16383, 16384, 16385}) {
    chosen.push_back(i);
  }
  for (int i : chosen) {
    // The middle of line i's stratum of [0, 1).
    ScriptedSource source({(i + 0.5) / count});
    EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "LONG.DAT", false, source).quote, lines[i])
        << "line " << i;
  }
}

// Puts another file in the collection's place between the count and the pick,
// and picks the second quotation.
class ReplacingSource final : public platform::UniformSource {
 public:
  ReplacingSource(std::string path, std::string bytes, bool rename_over)
      : path_(std::move(path)), bytes_(std::move(bytes)), rename_over_(rename_over) {}
  double Draw() override {
    if (rename_over_) {
      WriteBytes(path_ + ".new", bytes_);
      EXPECT_EQ(std::rename((path_ + ".new").c_str(), path_.c_str()), 0);
    } else {
      WriteBytes(path_, bytes_);
    }
    // With three quotations counted, 0.5 lies in the middle third, which is the second quotation.
    return 0.5;
  }

 private:
  std::string path_;
  std::string bytes_;
  bool rename_over_;
};

struct ReplacementCase {
  const char* name;
  std::string replacement;
  bool rename_over;
  std::string quote;
};

class ReadDatQuoteReplaced : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(ReadDatQuoteReplaced, PicksFromTheTopOfTheNewFile) {
  ScratchDirectory dir;
  // Each quotation takes 6 bytes after the 3 of the title, so "bbbb" starts at offset 9 and the
  // file has 21 bytes. A start kept from this file would give "ghij" in the renamed replacement
  // and "z" in the rewritten one, not the expected "b" and "y".
  WriteBytes(dir / "Q.DAT", CrLfLines({"T", "aaaa", "bbbb", "cccc"}));
  ReplacingSource source(dir / "Q.DAT", GetParam().replacement, GetParam().rename_over);
  EXPECT_EQ(quotes::ReadDatQuote(dir.path(), "Q.DAT", false, source).quote, GetParam().quote);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadDatQuoteReplaced,
    ::testing::Values(
        // The same size, so only the inode tells the files apart; the second
        // quotation no longer starts where it did.
        ReplacementCase{"RenamedOverWithTheSameSize", "T\r\nabcdefghij\r\nb\r\nc\r\n", true, "b"},
        // Rewritten in place: the same inode, another size.
        ReplacementCase{"RewrittenInPlace", "T\r\nx\r\ny\r\nz\r\n", false, "y"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
