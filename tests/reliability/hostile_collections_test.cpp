// Hostile collections, handed to the real program in its file-output mode:
// damaged counts and index entries, negative lengths, a sparse binary file of
// a gigabyte, the longest quotation, control bytes, escape sequences and
// invalid UTF-8. Each must give its failure report or a quotation read
// exactly by the file's own index; none may crash, hang or run away with
// memory. Where the pick is left to chance the program is run many times.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "binary_collection.h"
#include "failure_report.h"
#include "program_directory.h"
#include "test_setup.h"
#include "tests/support/process_runner.h"

namespace reliability {
namespace {

constexpr const char* kTitle = "A title never to be picked";

// What a run may end with: a report with `message`, or one of `quotes` in
// quote.out.
struct Allowed {
  std::set<std::string> messages;
  std::set<std::string> quotes;
};

struct HostileCase {
  std::string name;
  std::string file_name;  // as QUOTE.FIL names it
  std::function<void(const std::string& path)> make;
  Allowed allowed;
  int runs = 1;  // more when the pick decides which hostile part is met
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
  return out << c.name;
}

std::function<void(const std::string&)> Bytes(std::string bytes) {
  return [bytes](const std::string& path) { testing_support::WriteBytes(path, bytes); };
}

std::string WithCount(std::string file, std::int16_t count) {
  PutLe16(file, 22, count);
  return file;
}

// A binary file with the title and one quotation, entry 2 patched.
std::string PatchedSecondEntry(std::int32_t position, std::int16_t length) {
  std::string file = BinaryCollection({kTitle, "An honest quotation."});
  PutLe32(file, IndexEntryOffset(2), position);
  PutLe16(file, IndexEntryOffset(2) + 4, length);
  return file;
}

// A count far beyond the two real entries: the index entries that are not
// there read as zeros (the lines stand behind the whole claimed index), so
// every pick but the first meets a position of 0.
std::string OverstatedCount(std::int16_t count, const std::string& quote) {
  const std::size_t data = IndexEntryOffset(count + 1);
  std::string file = std::string(kBinaryHeader);
  AppendLe16(file, count);
  AppendLe32(file, static_cast<std::int32_t>(data + 1));
  AppendLe16(file, static_cast<std::int16_t>(std::string(kTitle).size()));
  AppendLe32(file, static_cast<std::int32_t>(data + 1 + std::string(kTitle).size()));
  AppendLe16(file, static_cast<std::int16_t>(quote.size()));
  file.resize(data, '\0');
  return file + Scramble(kTitle) + Scramble(quote);
}

std::string ZeroBytesRead(std::size_t n) {
  return Unscramble(std::string(n, '\0'));
}

// A 1 GB file with holes: a valid header and index whose second entry points
// at a quotation near the end.
void SparseGigabyte(const std::string& path) {
  constexpr std::int64_t kSize = 1LL << 30;
  const std::string quote = "Far out at sea.";
  const std::int32_t position = static_cast<std::int32_t>(kSize - 100);
  std::string head = BinaryCollection({kTitle, quote});
  PutLe32(head, IndexEntryOffset(2), position);
  head.resize(IndexEntryOffset(3));
  head += Scramble(kTitle);
  testing_support::WriteBytes(path, head);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string stored = Scramble(quote);
  ASSERT_EQ(::pwrite(fd, stored.data(), stored.size(), position - 1),
            static_cast<ssize_t>(stored.size()));
  ASSERT_EQ(::ftruncate(fd, kSize), 0);
  ::close(fd);
}

std::string TextOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

std::vector<HostileCase> Cases() {
  const std::string honest = "An honest quotation.";
  const std::string longest(32767, 'w');
  const std::string escapes =
      "\x1b[2J\x1b]52;c;cm0gLXJmIH4=\x07\x1b[?1049h\x07\x1b"
      "c";
  const std::string controls = [] {
    std::string s;
    for (int b = 1; b < 32; ++b)
      if (b != '\r' && b != '\n' && b != 26)
        s.push_back(static_cast<char>(b));
    for (int b = 127; b < 160; ++b)
      s.push_back(static_cast<char>(b));
    return s;
  }();
  const std::string bad_utf8 =
      "\xc3\x28 \xa0\xa1 \xe2\x28\xa1 \xf0\x90\x28\xbc \xff\xfe \xed\xa0\x80";
  const std::string two = BinaryCollection({kTitle, honest});
  std::vector<HostileCase> cases = {
      // Counts.
      {"CountZero", "H.BIN", Bytes(WithCount(two, 0)), {{"Bad record number"}, {}}},
      {"CountOne", "H.BIN", Bytes(WithCount(two, 1)), {{"Input past end of file"}, {}}},
      {"CountMinusOne", "H.BIN", Bytes(WithCount(two, -1)), {{"Bad record number"}, {}}},
      {"CountLargest",
       "H.BIN",
       Bytes(OverstatedCount(32767, honest)),
       {{"Bad record number"}, {honest}},
       40},
      {"CountOnePastLimit",
       "H.BIN",
       Bytes(OverstatedCount(5459, honest)),
       {{"Bad record number"}, {honest}},
       40},
      {"EmptyFile", "H.BIN", Bytes(""), {{"Bad record number"}, {}}},
      {"HeaderAndCountZeroOnly",
       "H.BIN",
       Bytes(std::string(kBinaryHeader) + std::string(2, '\0')),
       {{"Bad record number"}, {}}},
      {"WrongHeaderText",
       "H.BIN",
       Bytes("Not a quote file at al" + two.substr(22)),
       {{}, {honest}}},
      // Index entries.
      {"PositionZero", "H.BIN", Bytes(PatchedSecondEntry(0, 5)), {{"Bad record number"}, {}}},
      {"PositionNegative", "H.BIN", Bytes(PatchedSecondEntry(-40, 5)), {{"Bad record number"}, {}}},
      {"PositionMostNegative",
       "H.BIN",
       Bytes(PatchedSecondEntry(INT32_MIN, 5)),
       {{"Bad record number"}, {}}},
      {"PositionIntoHeader",
       "H.BIN",
       Bytes(PatchedSecondEntry(1, 22)),
       {{}, {Unscramble(kBinaryHeader)}}},
      {"PositionIntoIndex",
       "H.BIN",
       Bytes(PatchedSecondEntry(23, 14)),
       {{}, {Unscramble(PatchedSecondEntry(23, 14).substr(22, 14))}}},
      {"PositionPastEnd",
       "H.BIN",
       Bytes(PatchedSecondEntry(100000, 12)),
       {{}, {ZeroBytesRead(12)}}},
      {"PositionLargest",
       "H.BIN",
       Bytes(PatchedSecondEntry(INT32_MAX, 7)),
       {{}, {ZeroBytesRead(7)}}},
      {"LineRunsPastEnd",
       "H.BIN",
       Bytes(PatchedSecondEntry(static_cast<std::int32_t>(two.size()) - 3, 10)),
       {{}, {Unscramble(two.substr(two.size() - 4) + std::string(6, '\0'))}}},
      {"LengthMinusOne",
       "H.BIN",
       Bytes(PatchedSecondEntry(43, -1)),
       {{"Illegal function call"}, {}}},
      {"LengthMostNegative",
       "H.BIN",
       Bytes(PatchedSecondEntry(43, INT16_MIN)),
       {{"Illegal function call"}, {}}},
      {"LengthLargestPastEnd",
       "H.BIN",
       Bytes(PatchedSecondEntry(43, 32767)),
       {{}, {Unscramble(two.substr(42) + std::string(32767 - (two.size() - 42), '\0'))}}},
      {"SparseGigabyte", "H.BIN", SparseGigabyte, {{}, {"Far out at sea."}}},
      // The longest quotation both kinds hold.
      {"LongestBinaryQuotation",
       "H.BIN",
       Bytes(BinaryCollection({kTitle, longest})),
       {{}, {longest}}},
      {"LongestTextQuotation", "H.DAT", Bytes(TextOf({kTitle, longest})), {{}, {longest}}},
      // Bytes that must never reach a terminal raw are still the quotation.
      {"EscapeSequencesBinary",
       "H.BIN",
       Bytes(BinaryCollection({kTitle, escapes})),
       {{}, {escapes}}},
      {"EscapeSequencesText", "H.DAT", Bytes(TextOf({kTitle, escapes})), {{}, {escapes}}},
      {"ControlBytesBinary",
       "H.BIN",
       Bytes(BinaryCollection({kTitle, controls})),
       {{}, {controls}}},
      {"ControlBytesText", "H.DAT", Bytes(TextOf({kTitle, controls})), {{}, {controls}}},
      {"InvalidUtf8Binary", "H.BIN", Bytes(BinaryCollection({kTitle, bad_utf8})), {{}, {bad_utf8}}},
      {"InvalidUtf8Text", "H.DAT", Bytes(TextOf({kTitle, bad_utf8})), {{}, {bad_utf8}}},
      // Text collections that hold no quotation.
      {"TextEmpty", "H.DAT", Bytes(""), {{"Input past end of file"}, {}}},
      {"TextTitleOnly", "H.DAT", Bytes(TextOf({kTitle})), {{"Input past end of file"}, {}}},
      {"TextEndMarkFirst",
       "H.DAT",
       Bytes("\x1a" + TextOf({kTitle, honest})),
       {{"Input past end of file"}, {}}},
      {"TextLineFeedsOnly",
       "H.DAT",
       Bytes(std::string(kTitle) + "\n" + honest + "\n"),
       {{"Input past end of file"}, {}}},
      {"TextNulsOnly", "H.DAT", Bytes(std::string(100000, '\0')), {{"Input past end of file"}, {}}},
      // The pointer file names something that is no plain file: the program
      // falls back to DEFAULT.DAT, which the fixture provides.
      {"PointerNamesDirectory",
       "SUB.DAT",
       [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); },
       {{}, {"The fallback speaks."}}},
      // A plain file named as if it were a directory: the listing finds no
      // file, as for a missing directory, and DEFAULT.DAT stands in.
      {"PointerNamesAFileAsADirectory",
       "FAM.DAT/",
       [](const std::string& path) {
         testing_support::WriteBytes(path.substr(0, path.size() - 1),
                                     TextOf({"Famous", "Not to be read."}));
       },
       {{}, {"The fallback speaks."}}},
      {"PointerNamesFifo",
       "PIPE.DAT",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       {{}, {"The fallback speaks."}}},
      {"PointerNamesDevice",
       "ZERO.DAT",
       [](const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); },
       {{}, {"The fallback speaks."}}},
  };
  return cases;
}

class HostileCollection : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCollection, EndsWithItsReportOrAQuotationReadByTheIndex) {
  const HostileCase& c = GetParam();
  TempProgramDirectory dir(kProgram);
  dir.Write("QUOTE.FIL", c.file_name + "\r\n");
  dir.Write("DEFAULT.DAT", TextOf({"Fallback", "The fallback speaks."}));
  c.make(dir.File(c.file_name));
  const std::string before = "quote.out before the run\r\n";
  for (int run = 0; run < c.runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    dir.Write("quote.out", before);
    ProcessOptions options = dir.FileOutputRun();
    // Every case takes milliseconds; a run that takes this long hangs.
    options.deadline = std::chrono::seconds(20);
    // Without the sanitizers' shadow memory a hard limit catches a reader that
    // allocates by the file's say-so.
    if (!SanitizerBuild())
      options.address_space_limit = 512ULL << 20;
    ProcessResult result = RunProcess(options);
    if (result.exit_code == 255) {
      auto report = ParseFailureReport(result.err);
      ASSERT_TRUE(report.has_value()) << result.err;
      EXPECT_EQ(c.allowed.messages.count(report->message), 1u) << report->message;
      EXPECT_EQ(report->module, "STARTUP ");
      EXPECT_EQ(dir.Read("quote.out"), before);
    } else {
      ASSERT_EQ(Describe(result), "exit 0") << result.err;
      const std::string out = dir.Read("quote.out");
      ASSERT_GE(out.size(), 2u);
      EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
      const std::string quote = out.substr(0, out.size() - 2);
      EXPECT_NE(quote, kTitle);
      EXPECT_EQ(c.allowed.quotes.count(quote), 1u)
          << "unexpected quotation of " << quote.size() << " bytes";
    }
    if (HasFailure())
      break;
  }
  std::printf("[ hostile  ] %s: %d runs\n", c.name.c_str(), c.runs);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCollection, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

// DEFAULT.DAT is read without being listed first, so whatever stands under
// that name is opened: a FIFO must not block the program in its open for
// ever, nor a link to an endless device keep it reading for ever. A directory
// of that name gives "Path/File access error"; so does every other thing that
// is no plain file.
std::vector<HostileCase> DefaultFileCases() {
  auto replace_default = [](std::function<int(const char*)> make) {
    return [make](const std::string& path) {
      ::unlink(path.c_str());
      ASSERT_EQ(make(path.c_str()), 0);
    };
  };
  return {
      {"DefaultIsFifo",
       "DEFAULT.DAT",
       replace_default([](const char* p) { return ::mkfifo(p, 0644); }),
       {{"Path/File access error"}, {}}},
      {"DefaultIsEndlessDevice",
       "DEFAULT.DAT",
       replace_default([](const char* p) { return ::symlink("/dev/zero", p); }),
       {{"Path/File access error"}, {}}},
  };
}

INSTANTIATE_TEST_SUITE_P(DefaultFile, HostileCollection, ::testing::ValuesIn(DefaultFileCases()),
                         [](const auto& info) { return info.param.name; });

// A quote.out that links to a file elsewhere: the program replaces the link
// and never writes a byte through it into the file it points at.
TEST(HostileProgramDirectory, QuoteOutLinkedElsewhereIsReplacedNotWrittenThrough) {
  TempProgramDirectory dir(kProgram);
  TempProgramDirectory elsewhere(kProgram);
  elsewhere.Write("victim.txt", "not to be touched\r\n");
  dir.Write("QUOTE.FIL", "H.DAT\r\n");
  dir.Write("H.DAT", TextOf({kTitle, "The only saying."}));
  ASSERT_EQ(::symlink(elsewhere.File("victim.txt").c_str(), dir.File("quote.out").c_str()), 0);
  ProcessResult result = RunProcess(dir.FileOutputRun());
  ASSERT_EQ(Describe(result), "exit 0") << result.err;
  EXPECT_EQ(elsewhere.Read("victim.txt"), "not to be touched\r\n");
  EXPECT_EQ(dir.Read("quote.out"), "The only saying.\r\n");
}

}  // namespace
}  // namespace reliability
