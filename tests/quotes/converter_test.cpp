/*
 * Tests the conversion of a text collection into the binary format: header, count, index and
 * scrambled lines. Tests mostly write a text file, convert it, and read the result back through
 * its index, or compare it with a fresh conversion. The converter passes over its source twice,
 * once for the index and once for the data, and reports progress across both. Several tests use
 * the callback at 50 percent, which falls between the passes, to change the source at that moment.
 * The failure tests check that an earlier target keeps its bytes, and several also that no stray
 * file is left behind.
 */
#include "quotes/converter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include "platform/failure.h"

#include <random>
#include <string>
#include <vector>

#include "quotes/binary_quote_file.h"
#include "quotes/line_scrambler.h"
#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"

namespace {

using testing_support::PrintTo;

using platform::Failure;
using testing_support::CrLfLines;
using testing_support::IndexEntry;
using testing_support::IndexOf;
using testing_support::ReadBytes;
using testing_support::ScratchDirectory;
using testing_support::WriteBytes;

std::string Scrambled(std::string line) {
  return quotes::EncodeLine(line, quotes::kStartValue);
}

// Every stored line, decoded by following the index.
std::vector<std::string> StoredLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const IndexEntry& entry : IndexOf(bytes)) {
    // Positions in the index count from 1, offsets in the string from 0: the entry {43, 1} is the
    // byte at offset 42.
    std::string line = bytes.substr(entry.position - 1, entry.length);
    // Each line is decoded from the start value again, so any line can be read without those
    // before it.
    lines.push_back(quotes::DecodeLine(line, quotes::kStartValue));
  }
  return lines;
}

struct Recorder {
  std::vector<std::string> events;
  // The callbacks hold a pointer to this Recorder, which must therefore outlive the conversion.
  // The last callback is left empty, so the converter has to accept one that is not set.
  quotes::ConvertProgress progress() {
    return {.writing_started = [this] { events.push_back("started"); },
            .percent_shown = [this](int p) { events.push_back(std::to_string(p)); },
            .finished = [this] { events.push_back("finished"); },
            .counted = {}};
  }
};

// Turns a missing failure into a text of its own, so that a comparison with the expected message
// shows what happened. Exceptions other than Failure pass through and fail the test.
std::string FailureMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no failure)";
}

TEST(Converter, TheThreeLineExampleGivesTheseFortyFiveBytes) {
  ScratchDirectory dir;
  WriteBytes(dir / "Q.DAT", "T\r\nab\r\n\r\n");
  quotes::ConvertToBinary(dir / "Q.DAT", dir / "Q.BIN");
  const std::string bytes = ReadBytes(dir / "Q.BIN");
  ASSERT_EQ(bytes.size(), 45u);
  EXPECT_EQ(bytes.substr(0, 22), "Quote Binary File 1.20");
  EXPECT_EQ(testing_support::Int16At(bytes, 22), 3);
  // The index ends after 22 + 2 + 3 * 6 = 42 bytes, so the first line is at position 43 and the
  // second at 44. The empty line gets 46, one past the end of the 45 bytes, which does no harm as
  // its length is 0.
  EXPECT_EQ(IndexOf(bytes), (std::vector<IndexEntry>{{43, 1}, {44, 2}, {46, 0}}));
  EXPECT_EQ(bytes.substr(42), Scrambled("T") + Scrambled("ab"));
  // Scrambled uses the same encoder as the converter, so the line above would still hold if both
  // changed together. These literal bytes pin the encoding itself.
  EXPECT_EQ(bytes.substr(42), std::string("\xAE\xBB\xC3"));
}

TEST(Converter, RoundTripsRandomCollections) {
  // The seed is fixed and the generator's output is laid down by the standard, so a round that
  // fails can be repeated.
  std::mt19937 random(1222);
  ScratchDirectory dir;
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> lines(1 + random() % 200);
    for (auto& line : lines) {
      // A length of 0 can be drawn, so empty lines take part in the round trip too.
      line.resize(random() % 120);
      for (char& c : line) {
        // Any byte that a text line can hold: no CR, NUL or end-of-file mark.
        do {
          c = static_cast<char>(random() & 0xFF);
        } while (c == '\r' || c == '\0' || c == '\x1A' || c == '\n');
      }
    }
    WriteBytes(dir / "in.dat", CrLfLines(lines));
    quotes::ConvertToBinary(dir / "in.dat", dir / "in.bin");
    const std::string bytes = ReadBytes(dir / "in.bin");
    ASSERT_EQ(StoredLines(bytes), lines) << "round " << round;
    // The lines stand back to back right after the index.
    std::size_t size = 24 + 6 * lines.size();
    for (const auto& line : lines) {
      size += line.size();
    }
    ASSERT_EQ(bytes.size(), size);
  }
}

struct LineEndCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class ConverterLines : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ConverterLines, StoresTheTextFilesLines) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", GetParam().text);
  quotes::ConvertToBinary(dir / "in.dat", dir / "in.bin");
  EXPECT_EQ(StoredLines(ReadBytes(dir / "in.bin")), GetParam().lines);
}

// A line end closes a line and does not open another, while text after the last one still counts
// as a line. The mark stands at the start of a line here, so not even an empty third line is
// stored.
INSTANTIATE_TEST_SUITE_P(
    Table, ConverterLines,
    ::testing::Values(LineEndCase{"LastLineWithoutLineEnd", "t\r\na\r\nb", {"t", "a", "b"}},
                      LineEndCase{"FinalLineEndAddsNoLine", "t\r\na\r\n", {"t", "a"}},
                      LineEndCase{"TitleOnly", "title\r\n", {"title"}},
                      LineEndCase{"EmptyLineInTheMiddle", "t\r\n\r\nq\r\n", {"t", "", "q"}},
                      LineEndCase{"StopsAtTheEndOfFileMark", "t\r\nq\r\n\x1Ax\r\n", {"t", "q"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Converter, AnEmptyLineTakesTheNextLinesPosition) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", "t\r\n\r\nq\r\n");
  quotes::ConvertToBinary(dir / "in.dat", dir / "in.bin");
  const auto index = IndexOf(ReadBytes(dir / "in.bin"));
  ASSERT_EQ(index.size(), 3u);
  // With three entries the data starts at position 43: "t" is there, and both the empty line and
  // "q" are at 44. Only the length tells them apart.
  EXPECT_EQ(index[1].length, 0);
  EXPECT_EQ(index[1].position, index[2].position);
}

TEST(Converter, AFileWithoutLinesGivesTheHeaderAndACountOfZero) {
  // The second literal is in two parts because the "a" of "after" would otherwise be read as
  // another digit of the hex escape.
  for (const std::string& text : {std::string(""), std::string("\x1A"
                                                               "after\r\n")}) {
    ScratchDirectory dir;
    WriteBytes(dir / "in.dat", text);
    Recorder recorder;
    quotes::ConvertToBinary(dir / "in.dat", dir / "in.bin", recorder.progress());
    EXPECT_EQ(ReadBytes(dir / "in.bin"), std::string("Quote Binary File 1.20\0\0", 24));
    // With no lines there are no steps to take a percentage of, so a caller must not wait for 100
    // to know that the work is done.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"started", "finished"}));
  }
}

struct ProgressCase {
  int lines;
  std::vector<std::string> events;
};

// GoogleTest finds this by the argument's namespace and uses it to print the parameter; without it
// the raw bytes of the struct would be shown.
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.lines << " lines";
}

class ConverterProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ConverterProgress, ShowsEachPercentageOnceInOrder) {
  ScratchDirectory dir;
  std::vector<std::string> lines(GetParam().lines, "a quotation");
  WriteBytes(dir / "in.dat", CrLfLines(lines));
  Recorder recorder;
  quotes::ConvertToBinary(dir / "in.dat", dir / "in.bin", recorder.progress());
  EXPECT_EQ(recorder.events, GetParam().events);
}

std::vector<std::string> AllPercentages() {
  std::vector<std::string> events{"started"};
  for (int p = 1; p <= 100; ++p) {
    events.push_back(std::to_string(p));
  }
  events.push_back("finished");
  return events;
}

// Each line counts twice, once in each pass, and the percentage is rounded down: 3 lines make 6
// steps, the first being 100 / 6 = 16. With 500 lines there are 1000 steps, ten to a percent, so
// each value must be held back until it changes, and 0 is not shown.
INSTANTIATE_TEST_SUITE_P(
    Table, ConverterProgress,
    ::testing::Values(ProgressCase{1, {"started", "50", "100", "finished"}},
                      ProgressCase{3, {"started", "16", "33", "50", "66", "83", "100", "finished"}},
                      ProgressCase{500, AllPercentages()}));

TEST(Converter, ALongThenAShortFileGivesExactlyTheShortFilesForm) {
  ScratchDirectory dir;
  WriteBytes(dir / "long.dat", CrLfLines(std::vector<std::string>(50, "a long quotation line")));
  WriteBytes(dir / "short.dat", "t\r\nq\r\n");
  quotes::ConvertToBinary(dir / "long.dat", dir / "out.bin");
  quotes::ConvertToBinary(dir / "short.dat", dir / "short.bin");
  // Writes over the larger file from above. Any bytes of it left behind the new end would make the
  // comparison with short.bin fail.
  quotes::ConvertToBinary(dir / "short.dat", dir / "out.bin");
  EXPECT_EQ(ReadBytes(dir / "out.bin"), ReadBytes(dir / "short.bin"));
}

TEST(Converter, ReplacesAnEntryWhoseNameDiffersOnlyInCase) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", "t\r\nq\r\n");
  WriteBytes(dir / "In.Bin", "old");
  quotes::ConvertToBinary(dir / "in.dat", dir / "IN.BIN");
  // The old entry keeps its spelling and takes the new contents; a second file beside it,
  // differing only in case, would be wrong.
  EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"In.Bin", "in.dat"}));
  EXPECT_EQ(StoredLines(ReadBytes(dir / "In.Bin")), (std::vector<std::string>{"t", "q"}));
}

// Refusals happen before anything is written: an earlier target stays whole,
// a missing one is not created, and no temporary file is left.
struct RefusalCase {
  const char* name;
  std::string text;
  const char* message;
};

class ConverterRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ConverterRefuses, BeforeWritingAnything) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", GetParam().text);
  WriteBytes(dir / "old.bin", "earlier binary file");
  Recorder recorder;
  EXPECT_EQ(FailureMessage([&] {
              quotes::ConvertToBinary(dir / "in.dat", dir / "old.bin", recorder.progress());
            }),
            GetParam().message);
  // The same refusal without a target in place, to show that none is created.
  EXPECT_EQ(FailureMessage([&] { quotes::ConvertToBinary(dir / "in.dat", dir / "new.bin"); }),
            GetParam().message);
  EXPECT_EQ(ReadBytes(dir / "old.bin"), "earlier binary file");
  EXPECT_EQ(testing_support::EntriesOf(dir.path()),
            (std::vector<std::string>{"in.dat", "old.bin"}));
  // Not even "started" may have been reported: both limits are checked before the writing phase is
  // announced.
  EXPECT_TRUE(recorder.events.empty());
}

std::string ManyLines(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "q\r\n";
  }
  return text;
}

// 32768 is the first count and the first length that a signed 16-bit number cannot hold. The last
// case has no line end, so the length must also be checked for a line that the end of the file
// closes.
INSTANTIATE_TEST_SUITE_P(
    Table, ConverterRefuses,
    ::testing::Values(
        RefusalCase{"TooManyLines", ManyLines(32768), "Overflow"},
        RefusalCase{"ALineTooLong", "t\r\n" + std::string(32768, 'x') + "\r\n", "Overflow"},
        RefusalCase{"ALongLineAtTheEnd", "t\r\nq\r\n" + std::string(40000, 'x'), "Overflow"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Converter, TheLargestLinesAndCountsStillFit) {
  ScratchDirectory dir;
  // 32767 is the largest value for both a length and the count, one below the refused cases above.
  WriteBytes(dir / "wide.dat", "t\r\n" + std::string(32767, 'x') + "\r\n");
  quotes::ConvertToBinary(dir / "wide.dat", dir / "wide.bin");
  EXPECT_EQ(IndexOf(ReadBytes(dir / "wide.bin"))[1].length, 32767);
  WriteBytes(dir / "many.dat", ManyLines(32767));
  quotes::ConvertToBinary(dir / "many.dat", dir / "many.bin");
  EXPECT_EQ(IndexOf(ReadBytes(dir / "many.bin")).size(), 32767u);
}

struct LimitCase {
  std::int64_t lines;
  std::int64_t longest_line;
  std::int64_t total_bytes;
  bool fits;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.lines << " lines, longest " << c.longest_line << ", " << c.total_bytes << " bytes";
}

class FormatLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FormatLimits, BoundTheCountLengthsAndPositions) {
  // The three bounds are checked apart from one another, so the numbers of a case need not
  // describe a file that could exist, such as one line of length 1 with two billion bytes in all.
  const LimitCase& c = GetParam();
  EXPECT_EQ(quotes::FitsBinaryFormat(c.lines, c.longest_line, c.total_bytes), c.fits)
      << c.lines << " lines, longest " << c.longest_line << ", " << c.total_bytes << " bytes";
}

// The largest signed 32-bit number, and so the last position that an index entry can hold.
constexpr std::int64_t kMax = 2147483647;
// One line puts the end of the index at byte 24 + 6 = 30, so kMax - 30 bytes of data end exactly
// at position kMax and one more is too many. With 32767 lines the index ends at 24 + 6 * 32767 =
// 196626, and the same step decides.
INSTANTIATE_TEST_SUITE_P(Table, FormatLimits,
                         ::testing::Values(LimitCase{0, 0, 0, true}, LimitCase{32767, 0, 0, true},
                                           LimitCase{32768, 0, 0, false},
                                           LimitCase{2, 32767, 32768, true},
                                           LimitCase{2, 32768, 32768, false},
                                           // The last byte at position 2^31 - 1 still fits.
                                           LimitCase{1, 1, kMax - 30, true},
                                           LimitCase{1, 1, kMax - 29, false},
                                           LimitCase{32767, 32767, kMax - 24 - 6 * 32767, true},
                                           LimitCase{32767, 32767, kMax - 23 - 6 * 32767, false}));

TEST(Converter, RefusesATargetThatNamesTheSource) {
  ScratchDirectory dir;
  const std::string text = "t\r\nq\r\n";
  WriteBytes(dir / "QUOTES.BIN", text);
  ::symlink("QUOTES.BIN", (dir / "alias.bin").c_str());
  // A name ending in "BIN" in the Convert window gives the same name twice.
  for (const char* target : {"QUOTES.BIN", "quotes.bin", "alias.bin"}) {
    // The target is compared as a file and not by its spelling: another case and a symbolic link
    // both lead back to the source, which writing would destroy.
    EXPECT_EQ(FailureMessage([&] { quotes::ConvertToBinary(dir / "QUOTES.BIN", dir / target); }),
              "File already open")
        << target;
    EXPECT_EQ(ReadBytes(dir / "QUOTES.BIN"), text);
  }
  EXPECT_EQ(testing_support::EntriesOf(dir.path()),
            (std::vector<std::string>{"QUOTES.BIN", "alias.bin"}));
}

TEST(Converter, AFailureHalfWayLeavesTheOldTargetWhole) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", "t\r\nq1\r\nq2\r\n");
  WriteBytes(dir / "out.bin", "earlier binary file");
  // The source loses its lines between the index pass and the data pass.
  quotes::ConvertProgress progress;
  progress.percent_shown = [&](int p) {
    // Three lines make six steps, so 50 comes after the third, when the index pass is complete and
    // the data pass has yet to read its first line.
    if (p == 50) {
      // A failed ASSERT_EQ returns from the lambda only, not from the test; the message expected
      // below would then be missing.
      ASSERT_EQ(::truncate((dir / "in.dat").c_str(), 0), 0);
    }
  };
  // The data pass finds no line where the index pass counted three. The failure must reach the
  // caller, and the partly written output must be gone.
  EXPECT_EQ(
      FailureMessage([&] { quotes::ConvertToBinary(dir / "in.dat", dir / "out.bin", progress); }),
      "Input past end of file");
  EXPECT_EQ(ReadBytes(dir / "out.bin"), "earlier binary file");
  EXPECT_EQ(testing_support::EntriesOf(dir.path()),
            (std::vector<std::string>{"in.dat", "out.bin"}));
}

TEST(Converter, AMissingSourceWritesNothing) {
  ScratchDirectory dir;
  EXPECT_EQ(FailureMessage([&] { quotes::ConvertToBinary(dir / "none.dat", dir / "none.bin"); }),
            "File not found");
  // A missing directory is told apart from a missing file in an existing one.
  EXPECT_EQ(FailureMessage([&] { quotes::ConvertToBinary(dir / "no/x.dat", dir / "x.bin"); }),
            "Path not found");
  EXPECT_TRUE(testing_support::EntriesOf(dir.path()).empty());
}

TEST(Converter, AReadOnlyTargetFailsAndStaysAsItWas) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", "t\r\nq\r\n");
  WriteBytes(dir / "out.bin", "earlier");
  ::chmod((dir / "out.bin").c_str(), 0444);
  // On POSIX, replacing a file by a rename asks for write permission on the directory and not on
  // the file, so the target's own mode has to be looked at for this to fail.
  EXPECT_EQ(FailureMessage([&] { quotes::ConvertToBinary(dir / "in.dat", dir / "out.bin"); }),
            "Path/File access error");
  EXPECT_EQ(ReadBytes(dir / "out.bin"), "earlier");
}

// The source is replaced between the index pass and the data pass.
struct ChangeCase {
  const char* name;
  std::vector<std::string> replacement;
  std::vector<std::string> stored;  // what the binary file then holds
};

class ConverterWhileTheSourceChanges : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ConverterWhileTheSourceChanges, WritesAFileTrueToItsIndex) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", CrLfLines({"Title", "one", "two", "three"}));
  WriteBytes(dir / "new.dat", CrLfLines(GetParam().replacement));
  quotes::ConvertProgress progress;
  progress.percent_shown = [&](int p) {
    if (p == 50) {
      // The rename puts another file under the name, while a handle opened earlier would go on
      // reading the old one. The new lines are expected in the result, so the data pass has to
      // open the source by name again.
      ASSERT_EQ(::rename((dir / "new.dat").c_str(), (dir / "in.dat").c_str()), 0);
    }
  };
  quotes::ConvertToBinary(dir / "in.dat", dir / "out.bin", progress);
  const std::string bytes = ReadBytes(dir / "out.bin");
  EXPECT_EQ(StoredLines(bytes), GetParam().stored);
  // Converting the stored lines from scratch gives the bytes to match, so count, positions and
  // lengths must all fit the lines really written and not those of the first pass.
  WriteBytes(dir / "expected.dat", CrLfLines(GetParam().stored));
  quotes::ConvertToBinary(dir / "expected.dat", dir / "expected.bin");
  EXPECT_EQ(bytes, ReadBytes(dir / "expected.bin")) << "exactly the form of what was stored";
}

// The count of four from the index pass stays, so the fifth and sixth lines of "MoreLines" are
// left out. Lengths are taken from the data pass: in "OtherLengths" each position after the first
// moves, and the last line becomes empty.
INSTANTIATE_TEST_SUITE_P(
    Table, ConverterWhileTheSourceChanges,
    ::testing::Values(ChangeCase{"SameLengths",
                                 {"Tales", "eno", "owt", "eerht"},
                                 {"Tales", "eno", "owt", "eerht"}},
                      ChangeCase{"OtherLengths",
                                 {"A much longer title", "1", "a longer second line", ""},
                                 {"A much longer title", "1", "a longer second line", ""}},
                      ChangeCase{"MoreLines",
                                 {"Title", "one!", "two!", "three!", "four", "five"},
                                 {"Title", "one!", "two!", "three!"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Converter, ASourceThatGrowsPastTheFormatBetweenThePassesIsRefused) {
  ScratchDirectory dir;
  WriteBytes(dir / "in.dat", "t\r\nq\r\n");
  WriteBytes(dir / "out.bin", "earlier");
  // The index pass sees two short lines and lets them through. The 40000 bytes turn up only in the
  // data pass, so the limit on a line has to be checked there again.
  WriteBytes(dir / "new.dat", "t\r\n" + std::string(40000, 'x') + "\r\n");
  quotes::ConvertProgress progress;
  progress.percent_shown = [&](int p) {
    if (p == 50) {
      ASSERT_EQ(::rename((dir / "new.dat").c_str(), (dir / "in.dat").c_str()), 0);
    }
  };
  EXPECT_EQ(
      FailureMessage([&] { quotes::ConvertToBinary(dir / "in.dat", dir / "out.bin", progress); }),
      "Overflow");
  // The refusal comes after writing has begun, and the earlier target must still be whole.
  EXPECT_EQ(ReadBytes(dir / "out.bin"), "earlier");
  EXPECT_EQ(testing_support::EntriesOf(dir.path()),
            (std::vector<std::string>{"in.dat", "out.bin"}));
}

}  // namespace
