#include "platform/text_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/platform/scratch_directory.h"

namespace {

using platform::FindLineEnds;
using platform::FindNulOrEndOfFileMark;
using platform::LineEndScan;
using platform::ScanWidth;
using platform::Site;
using platform::TextReader;
using testing_support::ScratchDirectory;

constexpr Site kSite{platform::kStartupModule, 0x7101};

std::string WidthName(ScanWidth width) {
  switch (width) {
    case ScanWidth::Avx2:
      return "Avx2";
    case ScanWidth::Sse2:
      return "Sse2";
    case ScanWidth::Portable:
      return "Portable";
  }
  return "?";
}

// The offsets of the carriage returns that end lines, by the full rules, in
// bytes that hold no NUL and no end-of-file mark and start at a line start.
std::vector<std::size_t> ReferenceLineEnds(const std::string& bytes) {
  std::vector<std::size_t> ends;
  char last = '\0';  // the last byte kept in the current line
  bool after_line_end = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char byte = bytes[i];
    if (after_line_end) {
      after_line_end = false;
      if (byte == '\n') {
        continue;
      }
    }
    if (byte == '\r' && last != '\n') {
      ends.push_back(i);
      last = '\0';
      after_line_end = true;
      continue;
    }
    last = byte;
  }
  return ends;
}

// Holds a scan to its contract: what it found are the first line ends by the
// rules, and it stopped short only at a carriage return after a line feed.
void ExpectScanKeepsTheRules(ScanWidth width, const std::string& bytes, std::uint64_t wanted) {
  const LineEndScan scan = FindLineEnds(width, bytes.data(), bytes.size(), wanted);
  const std::vector<std::size_t> ends = ReferenceLineEnds(bytes);
  ASSERT_LE(scan.found, wanted);
  ASSERT_LE(scan.found, ends.size());
  if (scan.found > 0) {
    EXPECT_EQ(scan.last_line_end, ends[scan.found - 1]) << "found " << scan.found;
  }
  const std::uint64_t reachable = std::min<std::uint64_t>(wanted, ends.size());
  if (scan.found < reachable) {
    // The next line must hold a carriage return right after a line feed.
    const std::size_t from = scan.found == 0 ? 0 : ends[scan.found - 1] + 1;
    bool doubtful = false;
    for (std::size_t i = from == 0 ? 1 : from; i <= ends[scan.found]; ++i) {
      doubtful = doubtful || (bytes[i] == '\r' && bytes[i - 1] == '\n');
    }
    EXPECT_TRUE(doubtful) << "stopped after " << scan.found << " of " << reachable
                          << " without a reason";
  }
}

class TextScan : public ::testing::TestWithParam<ScanWidth> {};

struct LineEndCase {
  const char* name;
  std::string bytes;
  std::uint64_t wanted;
  std::uint64_t found;
  std::size_t last_line_end;
};

TEST_P(TextScan, FindsTheLineEndsOfTheTable) {
  const std::vector<LineEndCase> cases = {
      {"CrLfLines", "a\r\nbc\r\n", 10, 2, 5},
      {"StopsAtTheWantedLine", "a\r\nbc\r\nd\r\n", 2, 2, 5},
      {"CrAtTheStartEndsAnEmptyLine", "\r\rx\r", 5, 3, 3},
      {"CrAfterALineEndsLfEndsALine", "a\r\n\r\nb\r", 5, 3, 6},
      {"LfInsideTheLineIsData", "a\nb\r\n", 5, 1, 3},
      {"NoCarriageReturn", "abc\ndef", 5, 0, 0},
      {"StopsBeforeADataLfCr", "a\r\nb\n\rc\r\n", 5, 1, 1},
      {"LfCrAtTheStartIsData", "\n\rx\r", 5, 0, 0},
  };
  for (const auto& c : cases) {
    const LineEndScan scan = FindLineEnds(GetParam(), c.bytes.data(), c.bytes.size(), c.wanted);
    EXPECT_EQ(scan.found, c.found) << c.name;
    if (c.found > 0) {
      EXPECT_EQ(scan.last_line_end, c.last_line_end) << c.name;
    }
    ExpectScanKeepsTheRules(GetParam(), c.bytes, c.wanted);
  }
}

TEST_P(TextScan, KeepsTheRulesOnLongRuns) {
  std::mt19937 random(4242);
  for (int round = 0; round < 400; ++round) {
    // Lines of text with line feeds inside, ended by CR LF, and now and then
    // an empty line, a bare CR or a line feed right before a carriage return:
    // runs long enough for many blocks and counting chunks.
    std::string bytes;
    const std::size_t size = random() % (round % 8 == 0 ? 40000 : 6000);
    const unsigned oddness = 10 + random() % 400;
    while (bytes.size() < size) {
      const std::size_t length = random() % 250;
      for (std::size_t i = 0; i < length; ++i) {
        bytes += random() % 37 == 0 ? '\n' : 'q';
      }
      switch (random() % oddness) {
        case 0:
          bytes += "\n\r";
          break;
        case 1:
          bytes += "\r\n\r\n";
          break;
        case 2:
          bytes += "\r";
          break;
        default:
          bytes += "\r\n";
      }
    }
    const std::uint64_t total = ReferenceLineEnds(bytes).size();
    for (const std::uint64_t wanted :
         {std::uint64_t{1}, total / 2 + 1, total, total + 1, ~std::uint64_t{0}}) {
      if (wanted == 0) {
        continue;
      }
      ExpectScanKeepsTheRules(GetParam(), bytes, wanted);
      if (HasFailure()) {
        return;
      }
    }
  }
}

TEST_P(TextScan, FindsTheFirstNulOrEndOfFileMark) {
  std::mt19937 random(77);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 3000, 'x');
    for (auto& byte : bytes) {
      if (random() % 500 == 0) {
        byte = random() % 2 ? '\0' : '\x1A';
      }
    }
    std::size_t expected = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\0' || bytes[i] == '\x1A') {
        expected = i;
        break;
      }
    }
    ASSERT_EQ(FindNulOrEndOfFileMark(GetParam(), bytes.data(), bytes.size()), expected)
        << "round " << round;
  }
}

// What the reader makes of a file: its lines' lengths, and the carriage
// returns and line feeds before the end of its data.
struct ReaderView {
  std::vector<std::uint64_t> lengths;
  std::uint64_t carriage_returns = 0;
  std::uint64_t line_feeds = 0;
};

ReaderView ReadAsTheReaderDoes(const std::string& path, const std::string& bytes,
                               std::size_t buffer_size) {
  ReaderView view;
  TextReader reader(path, kSite, buffer_size);
  while (!reader.AtEnd(kSite)) {
    view.lengths.push_back(reader.ReadLine(kSite).size());
  }
  for (const char byte : bytes) {
    if (byte == '\x1A') {
      break;
    }
    view.carriage_returns += byte == '\r';
    view.line_feeds += byte == '\n';
  }
  return view;
}

// Feeds `bytes` to a tally as its contract asks, the runs between NULs up to
// the first end-of-file mark, each run cut again at the given places.
void Feed(platform::LineTally& tally, const std::string& bytes,
          const std::vector<std::size_t>& cuts) {
  const std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
  std::size_t cut = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= end; ++i) {
    const bool at_cut = cut < cuts.size() && cuts[cut] == i;
    if (i == end || bytes[i] == '\0' || at_cut) {
      tally.Add(bytes.data() + from, i - from);
      from = i == end || bytes[i] != '\0' ? i : i + 1;
    }
    while (cut < cuts.size() && cuts[cut] <= i) {
      ++cut;
    }
  }
  tally.Finish();
}

void ExpectTallyAgrees(ScanWidth width, const ReaderView& view, const std::string& bytes,
                       const std::vector<std::size_t>& cuts, std::uint64_t long_line,
                       const std::string& where) {
  platform::LineTally tally(long_line, width);
  Feed(tally, bytes, cuts);
  std::uint64_t total = 0;
  std::vector<platform::LineTally::LongLine> long_lines;
  for (std::size_t i = 0; i < view.lengths.size(); ++i) {
    total += view.lengths[i];
    if (view.lengths[i] > long_line) {
      long_lines.push_back({i + 1, view.lengths[i]});
    }
  }
  ASSERT_EQ(tally.Lines(), view.lengths.size()) << where;
  EXPECT_EQ(tally.Bytes(), total) << where;
  EXPECT_EQ(tally.LongLines(), long_lines) << where;
  EXPECT_EQ(tally.CarriageReturns(), view.carriage_returns) << where;
  EXPECT_EQ(tally.LineFeeds(), view.line_feeds) << where;
}

// Short files dense with the bytes that have rules of their own, fed whole
// and cut at every place: the tally counts the lines the reader reads.
TEST_P(TextScan, TallyCountsTheReadersLinesInShortFiles) {
  std::mt19937 random(515);
  ScratchDirectory dir;
  const char alphabet[] = {'a', '\r', '\n', '\0', '\x1A'};
  for (int round = 0; round < 1500; ++round) {
    std::string bytes;
    const std::size_t size = random() % 140;
    const unsigned kinds = round % 3 == 0 ? 5 : 4;  // most files without byte 26
    while (bytes.size() < size) {
      bytes += alphabet[random() % kinds];
    }
    testing_support::WriteBytes(dir / "f.txt", bytes);
    const ReaderView view = ReadAsTheReaderDoes(dir / "f.txt", bytes, 3);
    const std::string where = "round " + std::to_string(round);
    ExpectTallyAgrees(GetParam(), view, bytes, {}, 2, where + ", whole");
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      ExpectTallyAgrees(GetParam(), view, bytes, {cut}, 2,
                        where + ", cut at " + std::to_string(cut));
    }
    if (HasFailure()) {
      return;
    }
  }
}

// Long runs of ordinary lines with now and then a rule of its own, cut at
// random places and at block edges: lengths, long lines and counts agree.
TEST_P(TextScan, TallyCountsTheReadersLinesInLongFiles) {
  std::mt19937 random(5150);
  ScratchDirectory dir;
  for (int round = 0; round < 120; ++round) {
    std::string bytes;
    const std::size_t size = random() % (round % 8 == 0 ? 70000 : 5000);
    const unsigned oddness = 5 + random() % 200;
    while (bytes.size() < size) {
      const std::size_t length = random() % (round % 4 == 0 ? 700 : 150);
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = random() % 400;
        bytes += pick == 0 ? '\0' : pick < 8 ? '\n' : 'q';
      }
      const std::string ends[] = {
          "\n\r", "\r\n\r\n", "\r", "\n\r\n\r", std::string("\r\0\n", 3), std::string("\n\0\r", 3)};
      const unsigned end = random() % oddness;
      bytes += end < std::size(ends) ? ends[end] : "\r\n";
    }
    if (round % 5 == 4 && !bytes.empty()) {
      bytes[random() % bytes.size()] = '\x1A';
    }
    if (round % 3 == 0 && !bytes.empty() && bytes.back() == '\n') {
      bytes += "an unended last line";
    }
    testing_support::WriteBytes(dir / "f.txt", bytes);
    const ReaderView view = ReadAsTheReaderDoes(dir / "f.txt", bytes, 4096);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < bytes.size(); at += 1 + random() % 300) {
      cuts.push_back(at);
    }
    const std::string where = "round " + std::to_string(round);
    // Limits from a block up are measured one way, shorter ones another.
    const std::uint64_t limits[] = {300, 64, 600, 63};
    const std::uint64_t long_line = limits[round % 4];
    ExpectTallyAgrees(GetParam(), view, bytes, {}, long_line, where + ", whole");
    ExpectTallyAgrees(GetParam(), view, bytes, cuts, long_line, where + ", random cuts");
    for (const std::size_t edge :
         {std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{127}}) {
      std::vector<std::size_t> blocks;
      for (std::size_t at = edge; at < bytes.size(); at += edge) {
        blocks.push_back(at);
      }
      ExpectTallyAgrees(GetParam(), view, bytes, blocks, long_line,
                        where + ", cut every " + std::to_string(edge));
    }
    if (HasFailure()) {
      return;
    }
  }
}

TEST_P(TextScan, TallyOfTheTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t lines;
    std::uint64_t bytes_in_lines;
  };
  const std::vector<Case> cases = {
      {"Empty", "", 0, 0},
      {"CrLfLines", "ab\r\ncde\r\n", 2, 5},
      {"UnendedLastLine", "ab\r\ncde", 2, 5},
      {"OnlyALineEnd", "\r\n", 1, 0},
      {"LfOnlyIsOneLine", "a\nb\nc\n", 1, 6},
      {"LfCrIsData", "a\n\rb\r\n", 1, 4},
      {"LfAfterALineEndBelongsToIt", "\r\n\r\n", 2, 0},
      {"SecondLfIsData", "\r\n\n\r", 2, 2},
  };
  for (const Case& c : cases) {
    platform::LineTally tally(100, GetParam());
    tally.Add(c.bytes.data(), c.bytes.size());
    tally.Finish();
    EXPECT_EQ(tally.Lines(), c.lines) << c.name;
    EXPECT_EQ(tally.Bytes(), c.bytes_in_lines) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWidth, TextScan, ::testing::ValuesIn(platform::SupportedScanWidths()),
                         [](const auto& info) { return WidthName(info.param); });

#if defined(__x86_64__)
// The scans ask the processor themselves; they must find what the
// compiler's own check finds.
TEST(SupportedScanWidths, OfferTheWidestExactlyWhenTheProcessorHasIt) {
  const std::vector<platform::ScanWidth>& widths = platform::SupportedScanWidths();
  EXPECT_EQ(widths.front() == platform::ScanWidth::Avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(widths.back(), platform::ScanWidth::Portable);
}
#endif

// SkipLines passes over the same lines as reading them one by one, with line
// ends, NULs, end-of-file marks and LF CR pairs falling on every buffer edge.
TEST(TextReaderSkipLines, PassesOverWhatReadingLineByLineWould) {
  std::mt19937 random(20261223);
  ScratchDirectory dir;
  const std::size_t buffer_sizes[] = {1, 3, 64, 65, 2049, 6000, TextReader::kDefaultBufferSize};
  for (int round = 0; round < 60; ++round) {
    std::string bytes;
    const std::size_t size = random() % (round % 6 == 0 ? 30000 : 3000);
    while (bytes.size() < size) {
      const std::size_t length = random() % 120;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned pick = random() % 300;
        bytes += pick == 0 ? '\0' : pick == 1 ? '\n' : 'q';
      }
      const unsigned end = random() % 40;
      bytes += end == 0 ? "\n\r" : end == 1 ? "\r\n\r\n" : end == 2 ? "\r" : "\r\n";
    }
    if (round % 5 == 4 && !bytes.empty()) {
      bytes[random() % bytes.size()] = '\x1A';
    }
    testing_support::WriteBytes(dir / "f.txt", bytes);
    for (const std::size_t buffer_size : buffer_sizes) {
      if (buffer_size < 64 && bytes.size() > 3000) {
        continue;  // a read per byte or three: the short files cover these
      }
      std::vector<std::string> lines;
      {
        TextReader reader(dir / "f.txt", kSite, buffer_size);
        while (!reader.AtEnd(kSite)) {
          lines.push_back(reader.ReadLine(kSite));
        }
      }
      {
        TextReader reader(dir / "f.txt", kSite, buffer_size);
        ASSERT_EQ(reader.SkipLines(~std::uint64_t{0}, kSite), lines.size())
            << "round " << round << ", buffer " << buffer_size;
        EXPECT_TRUE(reader.AtEnd(kSite));
      }
      for (std::size_t skip = 0; skip < lines.size(); skip += 1 + random() % 50) {
        TextReader reader(dir / "f.txt", kSite, buffer_size);
        ASSERT_EQ(reader.SkipLines(skip, kSite), skip);
        ASSERT_EQ(reader.ReadLine(kSite), lines[skip])
            << "round " << round << ", buffer " << buffer_size << ", line " << skip;
      }
    }
  }
}

// Short files dense with the bytes that have rules of their own, so that
// every pairing of them (LF NUL CR, CR NUL LF, LF CR LF, ...) occurs.
TEST(TextReaderSkipLines, AgreesOnShortFilesOfSpecialBytes) {
  std::mt19937 random(1222);
  ScratchDirectory dir;
  const char alphabet[] = {'a', '\r', '\n', '\0', '\x1A'};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const std::size_t size = random() % 40;
    const unsigned kinds = round % 3 == 0 ? 4 : 5;  // most files without byte 26
    while (bytes.size() < size) {
      bytes += alphabet[random() % kinds];
    }
    testing_support::WriteBytes(dir / "f.txt", bytes);
    for (const std::size_t buffer_size :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, TextReader::kDefaultBufferSize}) {
      std::vector<std::string> lines;
      {
        TextReader reader(dir / "f.txt", kSite, buffer_size);
        while (!reader.AtEnd(kSite)) {
          lines.push_back(reader.ReadLine(kSite));
        }
      }
      for (std::size_t skip = 0; skip <= lines.size(); ++skip) {
        TextReader reader(dir / "f.txt", kSite, buffer_size);
        ASSERT_EQ(reader.SkipLines(skip, kSite), skip);
        if (skip < lines.size()) {
          ASSERT_EQ(reader.ReadLine(kSite), lines[skip])
              << "round " << round << ", buffer " << buffer_size << ", line " << skip;
        } else {
          ASSERT_EQ(reader.SkipLines(1, kSite), 0u) << "round " << round;
        }
      }
    }
  }
}

TEST(TextReaderSkipLines, PassesFewerOnlyAtTheEndOfTheData) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.txt",
                              "t\r\na\r\nb\r\n\x1A"
                              "c\r\n");
  TextReader reader(dir / "f.txt", kSite);
  EXPECT_EQ(reader.SkipLines(0, kSite), 0u);
  EXPECT_EQ(reader.SkipLines(2, kSite), 2u);
  EXPECT_EQ(reader.SkipLines(5, kSite), 1u) << "the line after the end-of-file mark is no line";
  EXPECT_EQ(reader.SkipLines(5, kSite), 0u);
  EXPECT_THROW(reader.ReadLine(kSite), platform::Failure);
}

}  // namespace
