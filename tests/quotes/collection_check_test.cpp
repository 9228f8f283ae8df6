/*
 * Tests the problem check of a text collection against a slow, plain model. The model scans the
 * raw bytes once, then puts the same file through TextReader line by line, and words its findings
 * in the order the check must give them. Random files and special bytes placed around read edges
 * are compared with the model, while fixed cases pin the full wording. Tests rewrite one file name
 * in a scratch directory, and Check opens a new collection on it for each call.
 */
#include "quotes/collection_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/text_file.h"
#include "quotes/collection.h"
#include "quotes/converter.h"
#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::ScratchDirectory;
using testing_support::WriteBytes;

constexpr platform::Site kSite{platform::kStartupModule, 0x7201};

// The check the slow way: every raw byte in turn, then every line through
// the reader, each problem worded as the check words it.
std::vector<std::string> ReferenceProblems(const std::string& path, const std::string& bytes,
                                           std::size_t buffer_size) {
  // The order of the pushes is part of the result, because whole vectors are compared: findings
  // from the raw bytes first, then the lines that are too long, then the remarks on the file as a
  // whole.
  std::vector<std::string> problems;
  std::int64_t line = 1;
  std::int64_t line_feeds = 0;
  std::int64_t carriage_returns = 0;
  bool nul_reported = false;
  for (const char c : bytes) {
    if (c == '\r') {
      ++carriage_returns;
      ++line;
    } else if (c == '\n') {
      ++line_feeds;
    } else if (c == '\0' && !nul_reported) {
      problems.push_back("line " + std::to_string(line) +
                         ": NUL byte (the reader drops it; reported once)");
      nul_reported = true;
    } else if (c == '\x1a') {
      problems.push_back("line " + std::to_string(line) +
                         ": end-of-file mark (byte 26): the reader stops here");
      // Bytes behind the mark do not count for the Unix file test below either: in "a\nb", a mark
      // and then CR LF, one line feed and no carriage return are seen, so the file is reported as
      // having line feeds only.
      break;
    }
  }
  if (carriage_returns == 0 && line_feeds > 0) {
    problems.push_back(
        "line 1: line feeds only, no carriage returns (a Unix file): the reader "
        "sees one line");
  }
  std::int64_t lines = 0;
  std::int64_t total = 0;
  platform::TextReader reader(path, kSite, buffer_size);
  while (!reader.AtEnd(kSite)) {
    const auto length = static_cast<std::int64_t>(reader.SkipLine(kSite));
    ++lines;
    // The length leaves out the line end, so the total is what a binary file would have to store,
    // not the size of the text file.
    total += length;
    if (length > quotes::kMaxLineLength) {
      problems.push_back("line " + std::to_string(lines) + ": " + std::to_string(length) +
                         " bytes, more than the converter stores (" +
                         std::to_string(quotes::kMaxLineLength) + ")");
    }
  }
  if (lines == 0) {
    problems.push_back("empty: no title");
  } else if (lines == 1) {
    problems.push_back("a title and no quotation");
  }
  // At most one of these two problems is given. The longest allowed length is passed instead of
  // the real one, so that a line already reported as too long does not show up again as a problem
  // of the total.
  if (lines > quotes::kMaxLines) {
    problems.push_back(std::to_string(lines) + " lines, more than the converter stores (" +
                       std::to_string(quotes::kMaxLines) + ")");
  } else if (!quotes::FitsBinaryFormat(lines, quotes::kMaxLineLength, total)) {
    problems.push_back(std::to_string(total) + " bytes in all, more than a binary file holds");
  }
  return problems;
}

std::vector<std::string> Check(const std::string& path) {
  return quotes::OpenCollection(path, quotes::CollectionKind::Text)->Problems();
}

// Random collections, from clean to broken: lines of every length up to past
// what the converter stores, NULs, end-of-file marks, bare line feeds and LF
// CR pairs, some of them on the edges of the check's reads.
TEST(TextCollectionCheck, FindsWhatTheByteByByteCheckFinds) {
  std::mt19937 random(2112);
  ScratchDirectory dir;
  const std::string path = dir / "Q.DAT";
  for (int round = 0; round < 150; ++round) {
    std::string bytes;
    // A threshold, not an exact size, since the last line is added whole. One round in ten may
    // draw up to 399999 bytes and so pass the 256 KB edge.
    const std::size_t size = random() % (round % 10 == 0 ? 400000 : 20000);
    // Three of the possible draws for a line end give an unusual one, so with an oddness of 5
    // about three lines in five end oddly, and with 404 fewer than one in a hundred.
    const unsigned oddness = 5 + random() % 400;
    // A third of the files hold no NUL and no mark, so that what lies
    // behind them is checked too.
    const bool special_bytes = round % 3 != 0;
    const bool unix_file = round % 17 == 5;
    while (bytes.size() < size) {
      std::size_t length = random() % 200;
      if (random() % 50 == 0) {
        length = 32700 + random() % 200;  // around the longest line stored
      }
      for (std::size_t i = 0; i < length; ++i) {
        bytes += random() % 40 == 0 ? '\n' : 'q';
      }
      if (special_bytes && random() % oddness == 0) {
        // Counting back 0 to length bytes from the end puts the NUL anywhere in the line just
        // added, from before its first byte to after its last, but ahead of its line end.
        bytes.insert(bytes.size() - random() % (length + 1), 1, '\0');
      }
      if (special_bytes && random() % (8 * oddness) == 0) {
        bytes.insert(bytes.size() - random() % (length + 1), 1, '\x1a');
      }
      const unsigned end = random() % oddness;
      bytes += unix_file  ? "\n"
               : end == 0 ? "\n\r"
               : end == 1 ? "\r\n\r\n"
               : end == 2 ? "\r"
                          : "\r\n";
    }
    if (round % 9 == 3) {
      bytes.resize(random() % 8);  // a title alone, or nothing
    }
    WriteBytes(path, bytes);
    const std::vector<std::string> expected =
        ReferenceProblems(path, bytes, round % 2 ? 4096 : platform::TextReader::kDefaultBufferSize);
    ASSERT_EQ(Check(path), expected) << "round " << round << ", " << bytes.size() << " bytes";
  }
}

// A NUL or an end-of-file mark as the last byte of one of the check's reads,
// or the first of the next, among lines that cross that edge too.
TEST(TextCollectionCheck, SeesTheSpecialBytesOnTheEdgeOfARead) {
  ScratchDirectory dir;
  const std::string path = dir / "Q.DAT";
  std::string lines = "T\r\n";
  while (lines.size() < 300000) {
    lines += "a quotation of some length\r\n";
  }
  for (const std::size_t edge :
       {std::size_t{64} * 1024, std::size_t{128} * 1024, std::size_t{256} * 1024}) {
    // For the 64 KB edge these are bytes 65534 to 65537, two on each side. At 128 KB the first
    // one, 131070, is the line feed of a CR LF pair, so there a line end is broken too.
    for (std::size_t at = edge - 2; at <= edge + 1; ++at) {
      for (const char special : {'\0', '\x1a'}) {
        std::string bytes = lines;
        bytes[at] = special;
        WriteBytes(path, bytes);
        ASSERT_EQ(Check(path), ReferenceProblems(path, bytes, 4096)) << "byte " << at;
      }
    }
  }
}

// The whole wording of each problem, in file order.
TEST(TextCollectionCheck, WordsEachProblemWithItsPlace) {
  ScratchDirectory dir;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> problems;
  };
  // Strings with a NUL inside need an explicit length, or they would end at it. The Unix file is
  // one line of 4 bytes to the reader, hence its second problem; a file of NULs alone has no line
  // at all once they are dropped.
  const std::vector<Case> cases = {
      {"Clean", "T\r\na\r\n", {}},
      {"NulThenMark",
       std::string("T\r\na\0b\r\nc\r\n\x1a\r\nlost\r\n", 21),
       {"line 2: NUL byte (the reader drops it; reported once)",
        "line 4: end-of-file mark (byte 26): the reader stops here"}},
      {"ANulAfterTheMarkIsNotSeen",
       std::string("T\r\na\r\n\x1a\0", 8),
       {"line 3: end-of-file mark (byte 26): the reader stops here"}},
      {"UnixFile",
       "T\na\n",
       {"line 1: line feeds only, no carriage returns (a Unix file): the reader sees one line",
        "a title and no quotation"}},
      {"LongLine",
       "T\r\n" + std::string(40000, 'x') + "\r\n",
       {"line 2: 40000 bytes, more than the converter stores (32767)"}},
      {"LongUnendedLastLine",
       "T\r\na\r\n" + std::string(32768, 'x'),
       {"line 3: 32768 bytes, more than the converter stores (32767)"}},
      {"NulsOnly",
       std::string(3, '\0'),
       {"line 1: NUL byte (the reader drops it; reported once)", "empty: no title"}},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / "Q.DAT", c.bytes);
    EXPECT_EQ(Check(dir / "Q.DAT"), c.problems) << c.name;
  }
}

TEST(TextCollectionCheck, CountsTheLinesAndBytesThatDoNotFit) {
  ScratchDirectory dir;
  std::string bytes = "T\r\n";
  // With the title this makes 32768 lines, one too many, while the 65535 bytes they hold are far
  // from the limit on the total.
  for (int i = 0; i < 32767; ++i) {
    bytes += "ab\r\n";
  }
  WriteBytes(dir / "Q.DAT", bytes);
  EXPECT_EQ(Check(dir / "Q.DAT"),
            std::vector<std::string>{"32768 lines, more than the converter stores (32767)"});
}

TEST(TextCollectionCheck, AFileThatIsGoneFailsAsTheReaderDoes) {
  ScratchDirectory dir;
  EXPECT_THROW(Check(dir / "GONE.DAT"), platform::Failure);
}

}  // namespace
