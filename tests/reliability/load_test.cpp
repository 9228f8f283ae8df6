// Load: many file-output runs in a row, and sixteen at once against one
// program directory while a reader polls quote.out. Every run must succeed;
// the reader must never find quote.out missing, empty or partly written; no
// temporary file may stay behind. VELMORA_LOAD_RUNS sets the sequential run
// count: 10,000 by default, 1,000 in the sanitizer build, whose every start
// costs some thirty times as much.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_directory.h"
#include "test_setup.h"
#include "tests/support/process_runner.h"

namespace reliability {
namespace {

// The first line is the title, not a quotation, so a run must never print it. GoodQuoteOut starts
// at index 1 for that reason, which leaves five valid answers.
std::vector<std::string> Proverbs() {
  return {"Old proverbs",       "A stitch in time saves nine.", "Well begun is half done.",
          "Haste makes waste.", "Many hands make light work.",  "Fortune favours the bold."};
}

void WriteCollection(const TempProgramDirectory& dir) {
  std::string bytes;
  for (const auto& line : Proverbs())
    bytes += line + "\r\n";
  dir.Write("QUOTE.FIL", "PROVERBS.DAT\r\n");
  dir.Write("PROVERBS.DAT", bytes);
}

// Holds whole file contents, line end included, so a quote.out cut short by even one byte matches
// nothing in the set, and neither does an empty one.
std::set<std::string> GoodQuoteOut() {
  std::set<std::string> good;
  const auto lines = Proverbs();
  for (std::size_t i = 1; i < lines.size(); ++i)
    good.insert(lines[i] + "\r\n");
  return good;
}

// atoi gives 0 for text that is not a number, so an unset, unreadable, zero or negative setting
// falls through to the built-in count.
int SequentialRuns() {
  const char* text = std::getenv("VELMORA_LOAD_RUNS");
  if (text != nullptr && std::atoi(text) > 0)
    return std::atoi(text);
  return SanitizerBuild() ? 1000 : 10000;
}

TEST(Load, FileOutputRunsInARowAllSucceed) {
  const int runs = SequentialRuns();
  TempProgramDirectory dir(kProgram);
  WriteCollection(dir);
  const std::set<std::string> good = GoodQuoteOut();
  // Collects the distinct outputs for the comparison with good at the end. That comparison needs
  // at least five runs, since each run adds at most one of the five quotations.
  std::set<std::string> seen;
  int succeeded = 0;
  for (int run = 0; run < runs; ++run) {
    ProcessResult result = RunProcess(dir.FileOutputRun());
    ASSERT_EQ(Describe(result), "exit 0") << "run " << run + 1 << ": " << result.err;
    const std::string out = dir.Read("quote.out");
    ASSERT_EQ(good.count(out), 1u) << "run " << run + 1 << " wrote " << out;
    seen.insert(out);
    ++succeeded;
  }
  EXPECT_EQ(dir.Names(),
            (std::set<std::string>{"PROVERBS.DAT", "QUOTE.FIL", "quote.out", "velmora"}));
  // Picks reseeded from the clock on every run reach every quotation.
  EXPECT_EQ(seen, good);
  std::printf("[ load     ] %d file-output runs in a row, %d succeeded\n", runs, succeeded);
}

TEST(Load, SixteenAtOnceNeverShowAReaderAMissingOrPartialQuoteOut) {
  constexpr int kWriters = 16;
  // With the default 10,000 this gives 200 runs for each writer, 3,200 in all; with 1,000 it gives
  // 20 and 320. The lower bound of 1 keeps the writers busy when the count is under 50.
  const int runs_each = std::max(1, SequentialRuns() / 50);
  TempProgramDirectory dir(kProgram);
  WriteCollection(dir);
  // One run before the threads start puts quote.out in place. Without it the reader would report a
  // missing file until the first writer had finished.
  ASSERT_EQ(Describe(RunProcess(dir.FileOutputRun())), "exit 0");
  const std::set<std::string> good = GoodQuoteOut();

  std::atomic<bool> writing{true};
  std::atomic<int> failed_runs{0}, succeeded_runs{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  // Called from the reader and from the writers, so the list is changed only under the lock. It
  // stops growing at 20 entries, which also caps the number of bad results printed at the end.
  auto note = [&](const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    if (problems.size() < 20)
      problems.push_back(problem);
  };

  // A plain long is enough: the reader thread alone changes it, and the test looks at it only
  // after joining that thread.
  long reads = 0;
  std::thread reader([&] {
    const std::string path = dir.File("quote.out");
    while (writing.load()) {
      // Opening by name on every round looks the file up afresh, so a moment without quote.out
      // shows as a failed open. A stream kept open would go on reading the old file after a
      // replacement.
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        note("quote.out missing");
        continue;
      }
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ++reads;
      if (good.count(bytes) == 0)
        note("quote.out held " + std::to_string(bytes.size()) + " bytes: " + bytes);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int run = 0; run < runs_each; ++run) {
        ProcessResult result = RunProcess(dir.FileOutputRun());
        if (Describe(result) == "exit 0") {
          ++succeeded_runs;
        } else {
          ++failed_runs;
          note(Describe(result) + ": " + result.err);
        }
      }
    });
  }
  for (auto& t : writers)
    t.join();
  // Cleared only after every writer has been joined, so the reader polls through the last
  // replacement. The reader must then be joined before reads and problems are used without the
  // lock.
  writing = false;
  reader.join();

  EXPECT_EQ(failed_runs.load(), 0);
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  // Without a single completed read, an empty problem list would prove nothing about the contents
  // of quote.out.
  EXPECT_GT(reads, 0);
  EXPECT_EQ(dir.Names(),
            (std::set<std::string>{"PROVERBS.DAT", "QUOTE.FIL", "quote.out", "velmora"}));
  std::printf(
      "[ load     ] %d writers x %d runs at once: %d succeeded, %d failed; %ld reads of "
      "quote.out, %zu bad\n",
      kWriters, runs_each, succeeded_runs.load(), failed_runs.load(), reads, problems.size());
}

// The New quote file window's save and the Convert window's conversion,
// again and again while file-output runs read what they write: a run must
// never meet a half-written pointer file or binary file (which would end in
// "Input past end of file", a fallback to DEFAULT.DAT or a garbled line).
TEST(Load, FilesReplacedWhileSixteenRunsReadThem) {
  constexpr int kReaders = 16;
  const int runs_each = std::max(1, SequentialRuns() / 100);
  TempProgramDirectory dir(kProgram);
  const std::vector<std::string> first = {"First", "One of the first.", "Two of the first."};
  std::vector<std::string> second = {"Second"};
  // The collections differ greatly in size, 2 quotations against 400, and share no line, so each
  // valid output belongs to just one of them.
  for (int i = 1; i <= 400; ++i)
    second.push_back("Saying " + std::to_string(i) + " of the second.");
  auto text = [](const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines)
      bytes += line + "\r\n";
    return bytes;
  };
  dir.Write("FIRST.DAT", text(first));
  dir.Write("SECOND.DAT", text(second));
  // The fallback's quotation is deliberately kept out of good, so a run that drops back to
  // DEFAULT.DAT is noted as a problem although it exits with 0.
  dir.Write("DEFAULT.DAT", text({"Fallback", "The fallback must not speak."}));
  dir.Write("QUOTE.FIL", "FIRST.DAT\r\n");
  ProcessOptions convert;
  convert.argv = {kDriver, "convert", dir.File("SECOND.DAT"), dir.File("SECOND.BIN")};
  // Creates SECOND.BIN before any thread starts, so the conversions in the writer loop replace an
  // existing file.
  ASSERT_EQ(Describe(RunProcess(convert)), "exit 0");
  std::set<std::string> good;
  for (std::size_t i = 1; i < first.size(); ++i)
    good.insert(first[i]);
  for (std::size_t i = 1; i < second.size(); ++i)
    good.insert(second[i]);

  std::atomic<bool> running{true};
  std::atomic<int> replacements{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  auto note = [&](const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    if (problems.size() < 20)
      problems.push_back(problem);
  };
  std::thread writer([&] {
    const char* names[] = {"FIRST.DAT", "SECOND.BIN", "SECOND.DAT"};
    // Each round points QUOTE.FIL at the next of the three names, then converts again. Rounds 0, 1
    // and 2 choose FIRST.DAT, SECOND.BIN and SECOND.DAT, and round 3 starts over, so runs meet
    // both text and binary collections.
    for (int n = 0; running.load(); ++n) {
      ProcessOptions pointer;
      pointer.argv = {kDriver, "pointer", dir.path(), names[n % 3]};
      ProcessResult a = RunProcess(pointer);
      ProcessResult b = RunProcess(convert);
      if (Describe(a) != "exit 0" || Describe(b) != "exit 0")
        note("writer: " + a.err + b.err);
      replacements += 2;
    }
  });
  std::atomic<int> succeeded{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&] {
      for (int run = 0; run < runs_each; ++run) {
        ProcessResult result = RunProcess(dir.FileOutputRun());
        if (Describe(result) != "exit 0") {
          note(Describe(result) + ": " + result.err);
          continue;
        }
        // All readers share one quote.out, so these bytes may come from another thread's run. The
        // check therefore asks only for a quotation from either collection, not for the one this
        // run picked.
        std::ifstream in(dir.File("quote.out"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The size test must come first: for a shorter file, size() - 2 would wrap to a huge
        // length and substr would return everything. For "One of the first." the file has 19 bytes
        // and the first 17 are looked up.
        if (bytes.size() < 2 || good.count(bytes.substr(0, bytes.size() - 2)) == 0) {
          note("quote.out held: " + bytes);
          continue;
        }
        ++succeeded;
      }
    });
  }
  for (auto& t : readers)
    t.join();
  // The writer is stopped only once the readers are done, so replacements continue during every
  // run. Joining it next makes problems and the final directory listing stable.
  running = false;
  writer.join();
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  EXPECT_EQ(dir.Names(),
            (std::set<std::string>{"DEFAULT.DAT", "FIRST.DAT", "QUOTE.FIL", "SECOND.BIN",
                                   "SECOND.DAT", "quote.out", "velmora"}));
  std::printf(
      "[ load     ] %d readers x %d runs while %d replacements of QUOTE.FIL and SECOND.BIN: "
      "%d succeeded, %zu bad\n",
      kReaders, runs_each, replacements.load(), succeeded.load(), problems.size());
}

}  // namespace
}  // namespace reliability
