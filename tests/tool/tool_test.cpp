// The tool's units with the generator and the clock put in by the test:
// filters pick uniformly among what qualifies, --daily follows the local
// calendar day, and quotations are shown as the windows read them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quotes/converter.h"
#include "tests/platform/scratch_directory.h"
#include "tool/directory.h"
#include "tool/filter.h"
#include "tool/import.h"
#include "tool/output.h"
#include "tool/pick.h"

namespace tool {
namespace {

using testing_support::CrLfLines;
using testing_support::ScratchDirectory;
using testing_support::WriteBytes;

// Draws (i + 0.5) / n for i = 0, 1, ..., n - 1, then again from 0: each of n
// equal parts of [0, 1) once per round.
class SweepSource final : public platform::UniformSource {
 public:
  explicit SweepSource(int n) : n_(n) {}
  double Draw() override { return (static_cast<double>(next_++ % n_) + 0.5) / n_; }

 private:
  int n_;
  int next_ = 0;
};

// Runs a pick into memory and gives back what it wrote.
std::string PickOnce(Context& context, const PickOptions& options) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = ::open_memstream(&buffer, &size);
  context.out = out;
  const int code = RunPick(context, options);
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  EXPECT_EQ(code, 0);
  return text;
}

struct FilterCase {
  const char* name;
  std::optional<std::int64_t> at_most;
  std::optional<std::int64_t> more_than;
  const char* pattern;
  std::set<std::string> expected;
};

class PickFilterTest : public ::testing::TestWithParam<std::tuple<FilterCase, bool>> {};

TEST_P(PickFilterTest, EveryQualifyingQuotationAppearsAndNoOther) {
  const auto& [filter_case, binary] = GetParam();
  ScratchDirectory directory;
  const std::vector<std::string> lines = {
      "Title", "tiny", "short one", "a much longer quotation", "Tiny again", "x"};
  WriteBytes(directory / "ONE.DAT", CrLfLines(lines));
  quotes::ConvertToBinary(directory / "ONE.DAT", directory / "ONE.BIN");
  Context context;
  context.directory = directory.path();
  SweepSource source(200);
  context.source = &source;
  PickOptions options;
  options.collection = binary ? "ONE.BIN" : "ONE.DAT";
  options.filter.at_most = filter_case.at_most;
  options.filter.more_than = filter_case.more_than;
  if (filter_case.pattern) {
    options.filter.pattern = std::make_shared<Pattern>(filter_case.pattern, true);
  }
  std::map<std::string, int> seen;
  for (int i = 0; i < 200; ++i) {
    std::string shown = PickOnce(context, options);
    shown.pop_back();
    ++seen[shown];
  }
  std::set<std::string> keys;
  for (const auto& [quotation, times] : seen) {
    keys.insert(quotation);
    // A sweep of 200 equal parts over k quotations gives each 200/k picks.
    EXPECT_NEAR(times, 200.0 / filter_case.expected.size(), 1.0) << quotation;
  }
  EXPECT_EQ(keys, filter_case.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, PickFilterTest,
    ::testing::Combine(
        ::testing::Values(
            FilterCase{"None",
                       {},
                       {},
                       nullptr,
                       {"tiny", "short one", "a much longer quotation", "Tiny again", "x"}},
            FilterCase{"Short", 4, {}, nullptr, {"tiny", "x"}},
            FilterCase{"Long", {}, 9, nullptr, {"a much longer quotation", "Tiny again"}},
            FilterCase{"ShortAndLong", 9, 1, nullptr, {"tiny", "short one"}},
            FilterCase{"MatchIgnoringCase", {}, {}, "^tiny", {"tiny", "Tiny again"}},
            FilterCase{"MatchAndShort", 4, {}, "[a-z]", {"tiny", "x"}}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "Binary" : "Text");
    });

TEST(PickAll, EveryQuotationOfEveryCollectionEquallyLikely) {
  ScratchDirectory directory;
  WriteBytes(directory / "A.DAT", CrLfLines({"A", "a1"}));
  WriteBytes(directory / "B.DAT", CrLfLines({"B", "b1", "b2", "b3"}));
  Context context;
  context.directory = directory.path();
  SweepSource source(400);
  context.source = &source;
  PickOptions options;
  options.all = true;
  std::map<std::string, int> seen;
  for (int i = 0; i < 400; ++i) {
    ++seen[PickOnce(context, options)];
  }
  EXPECT_EQ(seen, (std::map<std::string, int>{
                      {"a1\n", 100}, {"b1\n", 100}, {"b2\n", 100}, {"b3\n", 100}}));
}

std::time_t g_now = 0;
std::time_t TestNow() {
  return g_now;
}

TEST(DailySource, SameAllDayInLocalTimeAndAnotherTheNext) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ScratchDirectory directory;
  std::vector<std::string> lines = {"Title"};
  for (int i = 0; i < 1000; ++i) {
    lines.push_back("quotation " + std::to_string(i));
  }
  WriteBytes(directory / "MANY.DAT", CrLfLines(lines));
  Context context;
  context.directory = directory.path();
  context.now = &TestNow;
  PickOptions options;
  options.collection = "MANY.DAT";
  options.daily = true;
  constexpr std::time_t kMidnight = 1798761600;  // 2027-01-01 00:00:00 UTC
  std::set<std::string> per_day;
  for (int day = 0; day < 5; ++day) {
    g_now = kMidnight + day * 86400;
    const std::string first = PickOnce(context, options);
    g_now += 86399;
    EXPECT_EQ(PickOnce(context, options), first) << day;
    per_day.insert(first);
  }
  EXPECT_EQ(per_day.size(), 5u);
  // In another time zone the day turns at another hour.
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  g_now = kMidnight + 3 * 3600;  // 22:00 the day before, in that zone
  const std::string evening = PickOnce(context, options);
  g_now = kMidnight + 6 * 3600;  // 01:00 the next day
  EXPECT_NE(PickOnce(context, options), evening);
  ::unsetenv("TZ");
  ::tzset();
}

struct ShowCase {
  const char* name;
  std::string bytes;
  ShowOptions options;
  std::string shown;
};

class ShowQuotationTest : public ::testing::TestWithParam<ShowCase> {};

TEST_P(ShowQuotationTest, Shows) {
  EXPECT_EQ(ShowQuotation(GetParam().bytes, GetParam().options), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowQuotationTest,
    ::testing::Values(ShowCase{"LineFeedIsABreak", "one\ntwo", {}, "one\ntwo\n"},
                      ShowCase{
                          "OneLine", "one\ntwo\nthree", {.one_line = true}, "one / two / three\n"},
                      ShowCase{"WrapBetweenWords",
                               "the quick brown fox jumps",
                               {.width = 10},
                               "the quick\nbrown fox\njumps\n"},
                      ShowCase{"WrapKeepsLongWordWhole",
                               "a extraordinarily b",
                               {.width = 5},
                               "a\nextraordinarily\nb\n"},
                      ShowCase{"WrapCountsCharactersNotBytes",
                               "\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9",
                               {.width = 5},
                               "\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\n"},
                      ShowCase{"ControlsLeftOut",
                               "a\x1b[2J\x9b"
                               "b",
                               {},
                               "a[2J\xC2\xA2"
                               "b\n"},
                      ShowCase{"RawKeepsEveryByte",
                               "a\x1b[2J\x9b"
                               "b",
                               {.raw = true},
                               "a\x1b[2J\x9b"
                               "b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The tool follows velmora's rule for VELMORA_HOME; --dir comes first.
TEST(ChooseDirectory, OptionThenVelmoraHomeThenTheExecutables) {
  ::setenv("VELMORA_HOME", "/home/v", 1);
  EXPECT_EQ(ChooseDirectory(std::string("/d")), "/d/");
  EXPECT_EQ(ChooseDirectory(std::string("")), "./");
  EXPECT_EQ(ChooseDirectory(std::nullopt), "/home/v/");
  ::setenv("VELMORA_HOME", "/home/v/", 1);
  EXPECT_EQ(ChooseDirectory(std::nullopt), "/home/v/");
  ::setenv("VELMORA_HOME", "", 1);
  EXPECT_EQ(ChooseDirectory(std::nullopt), ExecutableDirectory());
  ::unsetenv("VELMORA_HOME");
  EXPECT_EQ(ChooseDirectory(std::nullopt), ExecutableDirectory());
  EXPECT_FALSE(ExecutableDirectory().empty());
}

TEST(ImportedName, TheFilesNameWithDat) {
  EXPECT_EQ(ImportedName("/usr/share/games/fortunes/art"), "art.DAT");
  EXPECT_EQ(ImportedName("quotes.txt"), "quotes.DAT");
  EXPECT_EQ(ImportedName("dir/.hidden"), ".hidden.DAT");
}

}  // namespace
}  // namespace tool
