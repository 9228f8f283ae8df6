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

#include "process_runner.h"
#include "program_directory.h"
#include "test_setup.h"

namespace reliability {
namespace {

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

std::set<std::string> GoodQuoteOut() {
  std::set<std::string> good;
  const auto lines = Proverbs();
  for (std::size_t i = 1; i < lines.size(); ++i)
    good.insert(lines[i] + "\r\n");
  return good;
}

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
  const int runs_each = std::max(1, SequentialRuns() / 50);
  TempProgramDirectory dir(kProgram);
  WriteCollection(dir);
  ASSERT_EQ(Describe(RunProcess(dir.FileOutputRun())), "exit 0");
  const std::set<std::string> good = GoodQuoteOut();

  std::atomic<bool> writing{true};
  std::atomic<int> failed_runs{0}, succeeded_runs{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  auto note = [&](const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    if (problems.size() < 20)
      problems.push_back(problem);
  };

  long reads = 0;
  std::thread reader([&] {
    const std::string path = dir.File("quote.out");
    while (writing.load()) {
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
  writing = false;
  reader.join();

  EXPECT_EQ(failed_runs.load(), 0);
  EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
  EXPECT_GT(reads, 0);
  EXPECT_EQ(dir.Names(),
            (std::set<std::string>{"PROVERBS.DAT", "QUOTE.FIL", "quote.out", "velmora"}));
  std::printf(
      "[ load     ] %d writers x %d runs at once: %d succeeded, %d failed; %ld reads of "
      "quote.out, %zu bad\n",
      kWriters, runs_each, succeeded_runs.load(), failed_runs.load(), reads, problems.size());
}

}  // namespace
}  // namespace reliability
