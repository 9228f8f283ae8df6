/*
 * Checks reading and writing of text files whose lines end in CR LF. For the reader a CR ends a
 * line and takes one following LF with it, a NUL is dropped and 0x1A ends the data. One table of
 * byte strings is read, skipped and re-entered at each line start; random files are then compared
 * with a plain byte-by-byte version of the same rules. The remaining tests cover file identity,
 * buffer reuse, failures on opening, and ReplaceTextFile, which must leave one complete file or
 * the old one.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::PrintTo;

using platform::Failure;
using platform::Module;
using platform::Site;
using platform::TextReader;
using testing_support::ScratchDirectory;

constexpr Site kSite{platform::kStartupModule, 0x7001};

std::vector<std::string> ReadAllLines(const std::string& path) {
  TextReader reader(path, kSite);
  std::vector<std::string> lines;
  // AtEnd has to be asked before each line, because ReadLine throws once the data is used up.
  while (!reader.AtEnd(kSite)) {
    lines.push_back(reader.ReadLine(kSite));
  }
  return lines;
}

std::vector<std::size_t> SkipAllLines(const std::string& path) {
  TextReader reader(path, kSite);
  std::vector<std::size_t> lengths;
  while (!reader.AtEnd(kSite)) {
    // SkipLine returns the length ReadLine's string would have, without the line end or dropped
    // NULs, so both ways through a file can be compared.
    lengths.push_back(reader.SkipLine(kSite));
  }
  return lengths;
}

struct LineCase {
  const char* name;
  // A std::string and not a C string, because some rows hold NUL bytes.
  std::string bytes;
  std::vector<std::string> lines;
};

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, GiveTheseLinesThenTheEnd) {
  const LineCase& c = GetParam();
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.txt", c.bytes);

  EXPECT_EQ(ReadAllLines(dir / "f.txt"), c.lines);

  std::vector<std::size_t> expected_lengths;
  for (const auto& line : c.lines) {
    expected_lengths.push_back(line.size());
  }
  EXPECT_EQ(SkipAllLines(dir / "f.txt"), expected_lengths);

  // This reader gets past the lines without asking AtEnd, so ReadLine itself has to notice the
  // end. The failure must carry the site given to the call.
  TextReader reader(dir / "f.txt", kSite);
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    reader.SkipLine(kSite);
  }
  try {
    reader.ReadLine(kSite);
    FAIL() << "a read past the data succeeded";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Input past end of file");
    EXPECT_EQ(failure.site().address, kSite.address);
  }
}

using S = std::string;
// Rows with a NUL give their length, since a literal alone would stop at the first one.
// "a\0b\r\n\0\r\n" is 8 bytes and gives "ab" and an empty line: the NUL goes, but the CR after it
// still ends a line. Trailing NULs with no CR make no line at all.
INSTANTIATE_TEST_SUITE_P(
    Table, LineRules,
    ::testing::Values(LineCase{"Empty", S(""), {}},
                      LineCase{"CrLfLines", S("a\r\nbc\r\n"), {"a", "bc"}},
                      LineCase{"NoFinalLineEnd", S("a\r\nbc"), {"a", "bc"}},
                      LineCase{"DoubledFinalLineEnd", S("a\r\nb\r\n\r\n"), {"a", "b", ""}},
                      LineCase{"CrAloneEndsALine", S("a\rb\r"), {"a", "b"}},
                      LineCase{"CrCrIsAnEmptyLine", S("a\r\rb"), {"a", "", "b"}},
                      LineCase{"LfOnlyFileIsOneLine", S("t\nq1\nq2\n"), {"t\nq1\nq2\n"}},
                      LineCase{"LfCrInsideALine", S("a\n\rb\r\nc"), {"a\n\rb", "c"}},
                      LineCase{"LfCrLfStaysData", S("a\n\r\nb\r\n"), {"a\n\r\nb"}},
                      LineCase{"LfCrCrEndsAfterTheDataCr", S("a\n\r\rb"), {"a\n\r", "b"}},
                      LineCase{"LeadingLfIsData", S("\nx\r\n"), {"\nx"}},
                      LineCase{"NulDropped", S("a\0b\r\n\0\r\n", 8), {"ab", ""}},
                      LineCase{"NulBetweenCrAndLf", S("a\r\0\nb", 5), {"a", "b"}},
                      LineCase{"NulBetweenLfAndCr", S("a\n\0\rb\r", 6), {"a\n\rb"}},
                      LineCase{"TrailingNulsAreNoData", S("a\r\n\0\0", 5), {"a"}},
                      LineCase{"EofMarkMidFile", S("t\r\nq\r\n\x1Alost\r\n"), {"t", "q"}},
                      LineCase{"EofMarkMidLine", S("t\r\nq\x1Arest"), {"t", "q"}},
                      LineCase{"EofMarkFirst",
                               S("\x1A"
                                 "t\r\n"),
                               {}},
                      LineCase{"EofMarkAfterCrSwallowsNothing", S("a\r\x1A\nb"), {"a"}},
                      LineCase{"HighBytesKept", S("\xFF\x80\x01\r\n"), {"\xFF\x80\x01"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Where every line starts, as the reader's Offset() tells it after the line
// before, with a buffer of `buffer_size` bytes.
std::vector<std::uint64_t> LineStarts(const std::string& path, std::size_t buffer_size) {
  TextReader reader(path, kSite, buffer_size);
  std::vector<std::uint64_t> starts;
  while (!reader.AtEnd(kSite)) {
    // Taken after AtEnd and before the skip, so each line has one start and the end of the data
    // has none.
    starts.push_back(reader.Offset());
    reader.SkipLines(1, kSite);
  }
  return starts;
}

TEST_P(LineRules, ReadOnFromTheOffsetOfEveryLineStart) {
  const LineCase& c = GetParam();
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.txt", c.bytes);
  // Small buffers put every line end and NUL on a fill's edge.
  for (std::size_t buffer_size : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                  TextReader::kDefaultBufferSize}) {
    SCOPED_TRACE("buffer of " + std::to_string(buffer_size));
    const std::vector<std::uint64_t> starts = LineStarts(dir / "f.txt", buffer_size);
    ASSERT_EQ(starts.size(), c.lines.size());
    for (std::size_t i = 0; i < starts.size(); ++i) {
      TextReader reader(dir / "f.txt", kSite, buffer_size);
      // The new reader knows nothing of the bytes before this one, so the offset alone must be
      // enough. If it pointed at the LF of a CR LF, that LF could pass for data, as in the
      // LeadingLfIsData row.
      reader.SeekTo(starts[i], kSite);
      std::vector<std::string> rest;
      while (!reader.AtEnd(kSite)) {
        rest.push_back(reader.ReadLine(kSite));
      }
      // Starting at line i must give the table's lines from i to the end, with nothing repeated or
      // lost.
      EXPECT_EQ(rest, std::vector<std::string>(c.lines.begin() + static_cast<std::ptrdiff_t>(i),
                                               c.lines.end()))
          << "from line " << i << " at byte " << starts[i];
    }
  }
}

// The rules once more, byte by byte, as the reference for the buffered reader.
std::vector<std::string> ReferenceLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  // Tells an unfinished last line from no line: "a\r" gives one line, "a\rb" gives two.
  bool in_line = false;
  bool after_line_end = false;
  // The last byte kept in the current line. A NUL does not change it, so in "a\n\0\rb" the CR
  // still counts as following the LF.
  char last = '\0';
  for (char byte : bytes) {
    // Tested before anything else, so the mark also stops the scan right after a CR. A line
    // already begun is still delivered below: "q\x1Arest" gives "q".
    if (byte == '\x1A') {
      break;
    }
    // Skipped before the line-end state is looked at, so "a\r\0\nb" still loses its LF and gives
    // "a" and "b".
    if (byte == '\0') {
      continue;
    }
    // The state is cleared by the first kept byte whatever it is, so one LF at most is swallowed
    // and a second one is data.
    if (after_line_end) {
      after_line_end = false;
      if (byte == '\n') {
        continue;
      }
    }
    // A CR straight after a data LF is data too. In "a\n\r\rb" the first CR follows the LF and is
    // kept, which makes it the last byte; the second CR then ends the line, giving "a\n\r" and
    // "b".
    if (byte == '\r' && last != '\n') {
      lines.push_back(line);
      line.clear();
      in_line = false;
      last = '\0';
      after_line_end = true;
      continue;
    }
    line += byte;
    in_line = true;
    last = byte;
  }
  if (in_line) {
    lines.push_back(line);
  }
  return lines;
}

TEST(TextReader, AgreesWithTheRulesAcrossBufferBoundaries) {
  // The seed is fixed and this generator's sequence is set by the C++ standard, so a failing round
  // fails again with the same bytes.
  std::mt19937 random(20261222);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\0', 'z'};
  ScratchDirectory dir;
  for (int round = 0; round < 12; ++round) {
    // Long runs of data with rare special bytes, several hundred KiB, so that
    // line ends, NULs and LF CR pairs fall on the reader's buffer edges.
    std::string bytes;
    const std::size_t size = 300000 + random() % 200000;
    // Runs from 1 to 78. In round 0 the pick is 0 to 5 and every byte comes from the alphabet; in
    // round 11 it is 0 to 82, so only 6 picks in 83 do and the rest are 'q'.
    const unsigned rarity = 1 + round * 7;
    while (bytes.size() < size) {
      const unsigned pick = random() % (rarity + 5);
      bytes += pick >= 6 ? 'q' : alphabet[pick];
    }
    // Rounds 3, 7 and 11 get an end mark with 999 bytes behind it, which must all be ignored.
    if (round % 4 == 3) {
      bytes[bytes.size() - 1000] = '\x1A';
    }
    testing_support::WriteBytes(dir / "big.txt", bytes);
    const auto expected = ReferenceLines(bytes);
    ASSERT_EQ(ReadAllLines(dir / "big.txt"), expected) << "round " << round;
    std::vector<std::size_t> lengths;
    for (const auto& line : expected) {
      lengths.push_back(line.size());
    }
    ASSERT_EQ(SkipAllLines(dir / "big.txt"), lengths) << "round " << round;
    // Reading on from a line start taken on the way gives the lines after it.
    const std::vector<std::uint64_t> starts =
        LineStarts(dir / "big.txt", TextReader::kDefaultBufferSize);
    ASSERT_EQ(starts.size(), expected.size()) << "round " << round;
    // The step is larger than a seventh of the count, so at most seven starts are tried per round,
    // the first line among them.
    for (std::size_t i = 0; i < starts.size(); i += 1 + starts.size() / 7) {
      TextReader reader(dir / "big.txt", kSite);
      reader.SeekTo(starts[i], kSite);
      ASSERT_EQ(reader.ReadLine(kSite), expected[i]) << "round " << round << ", line " << i;
    }
  }
}

TEST(TextReader, TheIdentityOfAFileChangesWithItsSizeAndItsInode) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.txt", "t\r\nq\r\n");
  const auto first = TextReader(dir / "f.txt", kSite).Identity();
  ASSERT_TRUE(first.has_value());
  // A second reader on the untouched file must give an equal identity, or the differences below
  // would prove nothing.
  EXPECT_EQ(TextReader(dir / "f.txt", kSite).Identity(), first);
  // Rewritten in place, the file grows from 6 to 9 bytes, so the size alone tells the two apart.
  testing_support::WriteBytes(dir / "f.txt", "t\r\nq\r\nr\r\n");
  const auto longer = TextReader(dir / "f.txt", kSite).Identity();
  EXPECT_NE(longer, first);
  // Another file of the same size renamed over it.
  testing_support::WriteBytes(dir / "g.txt", "t\r\nq\r\ns\r\n");
  // Both files exist at once before the rename, so they cannot share an inode. With equal sizes, a
  // comparison by size would miss the exchange.
  ASSERT_EQ(std::rename((dir / "g.txt").c_str(), (dir / "f.txt").c_str()), 0);
  const auto replaced = TextReader(dir / "f.txt", kSite).Identity();
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(replaced->size, longer->size);
  EXPECT_NE(replaced, longer);
}

TEST(TextReader, ALineLongerThanTheBufferIsWhole) {
  ScratchDirectory dir;
  // One line of 1 MiB has to be put together from several fills; the short lines around it show
  // that its ends are cut in the right place.
  const std::string long_line(1 << 20, 'x');
  testing_support::WriteBytes(dir / "f.txt", "t\r\n" + long_line + "\r\nend");
  EXPECT_EQ(ReadAllLines(dir / "f.txt"), (std::vector<std::string>{"t", long_line, "end"}));
}

// A pick reads the pointer file, with a small reader, between the readers
// of the collection: the next collection reader still finds the large
// buffer's pages in place, where a fresh buffer faults in every page.
TEST(TextReader, ASmallReaderLeavesTheLargerSpareBufferForTheNext) {
  ScratchDirectory dir;
  const std::size_t length = 200 * 1024;
  testing_support::WriteBytes(dir / "big.txt", std::string(length, 'x') + "\r\n");
  testing_support::WriteBytes(dir / "small.txt", "DEFAULT.DAT\r\n");
  {
    // The inner scopes matter: each reader must be gone before the next is made, or its buffer is
    // not free to be used again.
    TextReader first(dir / "big.txt", kSite);
    ASSERT_EQ(first.SkipLine(kSite), length);
  }
  {
    TextReader pointer(dir / "small.txt", kSite, 4096);
    ASSERT_EQ(pointer.ReadLine(kSite), "DEFAULT.DAT");
  }
  rusage before{};
  // Counted only from here, so the faults of the first reader, which touches the large buffer for
  // the first time, stay out.
  getrusage(RUSAGE_SELF, &before);
  {
    TextReader next(dir / "big.txt", kSite);
    ASSERT_EQ(next.SkipLine(kSite), length);
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // The 200 KiB read would touch 50 fresh pages.
  EXPECT_LT(after.ru_minflt - before.ru_minflt, 10);
}

TEST(TextReader, OpensANameWithoutRegardToCase) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "Default.Dat", "t\r\n");
  EXPECT_EQ(ReadAllLines(dir / "DEFAULT.DAT"), (std::vector<std::string>{"t"}));
}

struct OpenFailureCase {
  const char* name;
  std::string path;  // inside the scratch directory
  const char* message;
};

class TextReaderOpen : public ::testing::TestWithParam<OpenFailureCase> {};

TEST_P(TextReaderOpen, FailsWithTheMessage) {
  ScratchDirectory dir;
  ::mkdir((dir / "sub").c_str(), 0755);
  testing_support::WriteBytes(dir / "plain", "x");
  try {
    TextReader reader(dir / GetParam().path, kSite);
    FAIL() << "opened";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), GetParam().message);
  }
}

// In "plain/x.dat" the directory is an ordinary file, which counts as a missing path. The long
// name has 304 bytes, above the 255 that common Linux file systems take for one component.
INSTANTIATE_TEST_SUITE_P(
    Table, TextReaderOpen,
    ::testing::Values(OpenFailureCase{"MissingFile", "missing.dat", "File not found"},
                      OpenFailureCase{"MissingDirectory", "nodir/x.dat", "Path not found"},
                      OpenFailureCase{"FileAsDirectory", "plain/x.dat", "Path not found"},
                      OpenFailureCase{"TooLongName", std::string(300, 'n') + ".dat",
                                      "Bad file name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextReader, ReadingADirectoryIsAnAccessError) {
  ScratchDirectory dir;
  ::mkdir((dir / "sub").c_str(), 0755);
  try {
    // The system lets a directory be opened for reading and refuses only the read, so the first
    // ReadLine is inside the try as well; a failure from either place passes.
    TextReader reader(dir / "sub", kSite);
    reader.ReadLine(kSite);
    FAIL() << "read a directory";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path/File access error");
  }
}

TEST(ReplaceTextFile, WritesEachLineWithCrLf) {
  ScratchDirectory dir;
  platform::ReplaceTextFile(dir / "out.txt", {"one", "", "three"}, kSite);
  EXPECT_EQ(testing_support::ReadBytes(dir / "out.txt"), "one\r\n\r\nthree\r\n");
  // No temporary file may be left beside the result.
  EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"out.txt"}));
}

TEST(ReplaceTextFile, ReplacesTheEntryThatMatchesWithoutRegardToCase) {
  ScratchDirectory dir;
  // Longer than the new text, so any part of the old contents left behind would show. The mode
  // 0640 below differs from the 0644 that a new file gets under the common umask 022.
  testing_support::WriteBytes(dir / "Quote.Out", "a much longer earlier text\r\n");
  ::chmod((dir / "Quote.Out").c_str(), 0640);
  platform::ReplaceTextFile(dir / "quote.out", {"new"}, kSite);
  EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"Quote.Out"}));
  EXPECT_EQ(testing_support::ReadBytes(dir / "Quote.Out"), "new\r\n");
  struct stat info;
  ASSERT_EQ(::stat((dir / "Quote.Out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";
}

TEST(ReplaceTextFile, AReadOnlyFileFailsAndStaysAsItWas) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "quote.out", "old\r\n");
  ::chmod((dir / "quote.out").c_str(), 0444);
  try {
    // The directory can be written, so the system would allow a rename over this file; the refusal
    // has to come from the file's own mode.
    platform::ReplaceTextFile(dir / "quote.out", {"new"}, kSite);
    FAIL() << "replaced a read-only file";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path/File access error");
  }
  EXPECT_EQ(testing_support::ReadBytes(dir / "quote.out"), "old\r\n");
  EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"quote.out"}));
}

TEST(ReplaceTextFile, AMissingDirectoryIsPathNotFound) {
  ScratchDirectory dir;
  try {
    platform::ReplaceTextFile(dir / "nodir/quote.out", {"new"}, kSite);
    FAIL() << "wrote into a missing directory";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path not found");
  }
}

TEST(ReplaceTextFile, ANewFileGetsThePermissionsTheUmaskAllows) {
  ScratchDirectory dir;
  // The umask belongs to the whole process, so it is changed just around the call. With 027, the
  // usual 0666 for a new file becomes 0640.
  const mode_t saved = ::umask(027);
  platform::ReplaceTextFile(dir / "new.txt", {"x"}, kSite);
  ::umask(saved);
  struct stat info;
  ASSERT_EQ(::stat((dir / "new.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
