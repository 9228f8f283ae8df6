// The tool's units with the generator and the clock put in by the test:
// filters pick uniformly among what qualifies, --daily follows the local
// calendar day, and quotations are shown as the windows read them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quotes/converter.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"
#include "tool/directory.h"
#include "tool/filter.h"
#include "tool/import.h"
#include "tool/output.h"
#include "tool/pick.h"
#include "tool/progress_bar.h"
#include "tool/shares.h"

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
  options.collections = {binary ? "ONE.BIN" : "ONE.DAT"};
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
  options.collections = {"MANY.DAT"};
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
                               "a\xC2\xA2"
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

// A pseudo-terminal of a given width: the bar writes into its terminal side,
// the test reads what the terminal was sent from the other.
class Pty {
 public:
  explicit Pty(int columns) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(terminal, 0);
    struct termios modes {};
    ::tcgetattr(terminal, &modes);
    ::cfmakeraw(&modes);  // the bytes as written, no CR added to a line feed
    ::tcsetattr(terminal, TCSANOW, &modes);
    stream_ = ::fdopen(terminal, "w");
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    Resize(columns);
  }
  ~Pty() {
    std::fclose(stream_);
    ::close(master_);
  }

  std::FILE* stream() const { return stream_; }

  void Resize(int columns) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(::fileno(stream_), TIOCSWINSZ, &size);
  }

  // What reached the terminal since the last call: everything before a mark
  // the test sends after it, which arrives in order behind it.
  std::string Sent() {
    constexpr char kMark = '\x01';
    std::fputc(kMark, stream_);
    std::string sent;
    struct pollfd ready {
      master_, POLLIN, 0
    };
    while (sent.empty() || sent.back() != kMark) {
      char byte;
      if (::poll(&ready, 1, 10000) != 1 || ::read(master_, &byte, 1) != 1) {
        ADD_FAILURE() << "the terminal got no mark";
        break;
      }
      sent += byte;
    }
    if (!sent.empty()) {
      sent.pop_back();
    }
    return sent;
  }

 private:
  int master_ = -1;
  std::FILE* stream_ = nullptr;
};

constexpr std::chrono::milliseconds kAtOnce{0};

// The bar takes the width the terminal has at each redraw, less its last
// column, so that it is never wrapped onto a line a carriage return cannot
// reach again.
TEST(ProgressBar, FitsTheTerminalsWidthAtEachRedraw) {
  struct {
    int columns;
    int percent;
    std::string sent;
  } const cases[] = {
      {80, 50, "\r[" + std::string(20, '#') + std::string(20, ' ') + "]  50%"},
      {30, 50, "\r[" + std::string(11, '#') + std::string(11, ' ') + "]  50%"},
      {30, 100, "\r[" + std::string(22, '#') + "] 100%"},
      {12, 25, "\r[#   ]  25%"},
      {10, 7, "\r[  ]   7%"},
      {9, 50, "\r 50%"},  // no room for a bar: the number alone
      {4, 50, ""},        // not even for that
  };
  for (const auto& c : cases) {
    Pty pty(c.columns);
    {
      ProgressBar bar(pty.stream(), kAtOnce);
      bar.Show(c.percent);
      EXPECT_EQ(pty.Sent(), c.sent) << c.columns << " columns";
    }
    // Gone when the bar is: blanks over it, the cursor back at its start.
    const std::size_t drawn = c.sent.empty() ? 0 : c.sent.size() - 1;
    EXPECT_EQ(pty.Sent(), drawn == 0 ? "" : "\r" + std::string(drawn, ' ') + "\r")
        << c.columns << " columns";
  }
}

TEST(ProgressBar, ANarrowerTerminalGetsAShorterBarAndAWiderOneBlanksNoMore) {
  Pty pty(80);
  ProgressBar bar(pty.stream(), kAtOnce);
  bar.Show(10);
  EXPECT_EQ(pty.Sent().size(), 1u + 47);
  pty.Resize(40);
  bar.Show(20);
  // 39 cells of bar; the old one's tail past them is the terminal's to cut.
  EXPECT_EQ(pty.Sent(), "\r[######" + std::string(26, ' ') + "]  20%");
  pty.Resize(80);
  bar.Show(30);
  EXPECT_EQ(pty.Sent(), "\r[############" + std::string(28, ' ') + "]  30%");
  pty.Resize(12);
  bar.Show(40);
  EXPECT_EQ(pty.Sent(), "\r[#   ]  40%");
  pty.Resize(9);
  bar.Show(50);
  // The number alone, with blanks over the rest of the bar it replaces.
  EXPECT_EQ(pty.Sent(), "\r 50%    ");
  bar.Clear();
  EXPECT_EQ(pty.Sent(), "\r    \r");
  bar.Clear();
  EXPECT_EQ(pty.Sent(), "");
}

TEST(ProgressBar, NothingBeforeTheDelayNorOffATerminal) {
  Pty pty(80);
  {
    ProgressBar bar(pty.stream(), std::chrono::hours(1));
    bar.Show(50);
  }
  EXPECT_EQ(pty.Sent(), "");
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = ::open_memstream(&buffer, &size);
  {
    ProgressBar bar(file, kAtOnce);
    bar.Show(50);
  }
  std::fclose(file);
  EXPECT_EQ(size, 0u);
  std::free(buffer);
}

// --- fortune's arguments, shares and the picks over them ---------------------

struct ShareWordsCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::pair<std::optional<int>, std::string>> read;  // empty: refused
  const char* refusal;
};

class ShareWordsTest : public ::testing::TestWithParam<ShareWordsCase> {};

TEST_P(ShareWordsTest, ReadAsFortuneReadsThem) {
  const ShareWordsCase& c = GetParam();
  if (c.refusal != nullptr) {
    try {
      ReadShareWords(c.words);
      FAIL() << "not refused";
    } catch (const ToolError& error) {
      EXPECT_STREQ(error.what(), c.refusal);
    }
    return;
  }
  std::vector<std::pair<std::optional<int>, std::string>> read;
  for (const ShareWord& word : ReadShareWords(c.words)) {
    read.emplace_back(word.percent, word.argument);
  }
  EXPECT_EQ(read, c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShareWordsTest,
    ::testing::Values(
        ShareWordsCase{
            "Plain", {"a", "/b/c"}, {{std::nullopt, "a"}, {std::nullopt, "/b/c"}}, nullptr},
        ShareWordsCase{"Apart", {"30%", "a", "b"}, {{30, "a"}, {std::nullopt, "b"}}, nullptr},
        ShareWordsCase{"Joined", {"30%a", "70%/d"}, {{30, "a"}, {70, "/d"}}, nullptr},
        ShareWordsCase{"Bounds", {"0%", "a", "100%", "b"}, {{0, "a"}, {100, "b"}}, nullptr},
        ShareWordsCase{"PercentInAName", {"a%b"}, {{std::nullopt, "a%b"}}, nullptr},
        ShareWordsCase{
            "NotWhole", {"2.5%", "a"}, {}, "2.5%: a percentage is a whole number from 0 to 100"},
        ShareWordsCase{
            "TooMuch", {"101%a"}, {}, "101%: a percentage is a whole number from 0 to 100"},
        ShareWordsCase{
            "LeftAlone", {"a", "30%"}, {}, "30%: a percentage needs a collection after it"},
        ShareWordsCase{
            "Twice", {"30%", "40%", "a"}, {}, "30%: a percentage needs a collection after it"}),
    [](const auto& info) { return std::string(info.param.name); });

// A directory of collections for the share tests: A.DAT with one quotation,
// B.DAT with three, and a directory D with cookie files x (two) and y (one).
class SharesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(dir_ / "A.DAT", CrLfLines({"A", "a1"}));
    WriteBytes(dir_ / "B.DAT", CrLfLines({"B", "b1", "b2", "b3"}));
    std::filesystem::create_directory(dir_ / "D");
    // With strfile's index: a directory holds those cookie files alone.
    for (const auto& [name, cookies] :
         {std::pair<std::string, std::vector<std::string>>{"x", {"x1", "x2"}}, {"y", {"y1"}}}) {
      const testing_support::CookieFileBytes bytes = testing_support::CookieFileOf(cookies);
      WriteBytes(dir_ / ("D/" + name), bytes.file);
      WriteBytes(dir_ / ("D/" + name + ".dat"), bytes.index);
    }
    context_.directory = dir_.path();
  }

  // Each source's share in percent, by its name.
  std::map<std::string, double> SharesOf(const std::vector<std::string>& words, bool equal) {
    const Shares shares = GatherShares(context_, words, false, equal, ShareNeed::Always);
    std::map<std::string, double> by_name;
    for (const ShareSource& source : shares.sources) {
      by_name[source.collection.name] = source.share * 100;
    }
    return by_name;
  }

  ScratchDirectory dir_;
  Context context_;
};

TEST_F(SharesTest, ByQuotationsByFileAndByPercentage) {
  const std::string d = dir_ / "D";
  struct {
    std::vector<std::string> words;
    bool equal;
    std::map<std::string, double> shares;
  } const cases[] = {
      // Every quotation as likely as another: 7 in all.
      {{"A.DAT", "B.DAT", d},
       false,
       {{"A.DAT", 100.0 / 7}, {"B.DAT", 300.0 / 7}, {"x", 200.0 / 7}, {"y", 100.0 / 7}}},
      // -e: each argument alike, and each file of a directory alike.
      {{"A.DAT", "B.DAT", d},
       true,
       {{"A.DAT", 100.0 / 3}, {"B.DAT", 100.0 / 3}, {"x", 50.0 / 3}, {"y", 50.0 / 3}}},
      // The rest by size, and by size inside the directory.
      {{"50%", "A.DAT", "B.DAT", d},
       false,
       {{"A.DAT", 50}, {"B.DAT", 25}, {"x", 50.0 / 3}, {"y", 25.0 / 3}}},
      {{"20%" + d, "A.DAT"}, true, {{"A.DAT", 80}, {"x", 10}, {"y", 10}}},
      {{"0%A.DAT", "B.DAT"}, false, {{"A.DAT", 0}, {"B.DAT", 100}}},
  };
  for (const auto& c : cases) {
    const std::map<std::string, double> got = SharesOf(c.words, c.equal);
    ASSERT_EQ(got.size(), c.shares.size());
    for (const auto& [name, share] : c.shares) {
      EXPECT_NEAR(got.at(name), share, 1e-9) << name << " of " << ::testing::PrintToString(c.words);
    }
  }
}

TEST_F(SharesTest, WhatCannotBeSharedIsRefused) {
  struct {
    std::vector<std::string> words;
    const char* refusal;
  } const cases[] = {
      {{"60%A.DAT", "50%B.DAT"}, "the percentages add up to 110%, more than 100%"},
      {{"30%A.DAT"}, "70% is left to no collection: name one without a percentage"},
      {{"100%A.DAT", "B.DAT"}, "B.DAT: nothing is left for it: the percentages take 100%"},
  };
  for (const auto& c : cases) {
    try {
      GatherShares(context_, c.words, false, false, ShareNeed::Pick);
      ADD_FAILURE() << "not refused: " << c.refusal;
    } catch (const ToolError& error) {
      EXPECT_STREQ(error.what(), c.refusal);
    }
  }
}

TEST_F(SharesTest, TheLinesOfDashFAreFortunes) {
  const Shares shares = GatherShares(context_, {"50%", dir_ / "D", "A.DAT", "B.DAT"}, false, false,
                                     ShareNeed::Always);
  EXPECT_EQ(ShareLines(shares, false), "50.00% " + dir_ / "D" +
                                           "\n    33.33% x\n    16.67% y\n"
                                           "12.50% A.DAT\n37.50% B.DAT\n");
}

TEST_F(SharesTest, PicksFollowTheShares) {
  // 50% to A's one quotation, the rest to B's three by size: a sweep of 600
  // draws gives a1 300 times and each of B's 100.
  SweepSource source(600);
  context_.source = &source;
  PickOptions options;
  options.collections = {"50%A.DAT", "B.DAT"};
  std::map<std::string, int> seen;
  for (int i = 0; i < 600; ++i) {
    ++seen[PickOnce(context_, options)];
  }
  EXPECT_EQ(seen, (std::map<std::string, int>{
                      {"a1\n", 300}, {"b1\n", 100}, {"b2\n", 100}, {"b3\n", 100}}));
}

// Picks of --count split at the lines holding % between them.
std::vector<std::string> Picks(const std::string& out) {
  std::vector<std::string> picks;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find("\n%\n", start);
    if (end == std::string::npos) {
      picks.push_back(out.substr(start, out.size() - 1 - start));
      break;
    }
    picks.push_back(out.substr(start, end - start));
    start = end + 3;
  }
  return picks;
}

TEST_F(SharesTest, CountNeverRepeatsWhileOthersAreUnseen) {
  // The real generator, over every way of choosing: plain, filtered, by
  // shares, from a directory.
  struct {
    std::vector<std::string> collections;
    std::optional<std::int64_t> at_most;
    std::set<std::string> quotations;
  } const cases[] = {
      {{"B.DAT"}, std::nullopt, {"b1", "b2", "b3"}},
      {{"A.DAT", "B.DAT", dir_ / "D"}, std::nullopt, {"a1", "b1", "b2", "b3", "x1", "x2", "y1"}},
      {{"10%A.DAT", "B.DAT", dir_ / "D"}, std::nullopt, {"a1", "b1", "b2", "b3", "x1", "x2", "y1"}},
      {{"A.DAT", "B.DAT", dir_ / "D"}, 2, {"a1", "b1", "b2", "b3", "x1", "x2", "y1"}},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 20; ++round) {
      PickOptions options;
      options.collections = c.collections;
      options.filter.at_most = c.at_most;
      const auto n = static_cast<std::int64_t>(c.quotations.size());
      options.count = 2 * n + 1;
      const std::vector<std::string> picks = Picks(PickOnce(context_, options));
      ASSERT_EQ(picks.size(), static_cast<std::size_t>(2 * n + 1));
      // Each run of n picks holds every quotation once.
      for (std::int64_t first = 0; first < 2 * n; first += n) {
        const std::set<std::string> run(picks.begin() + first, picks.begin() + first + n);
        EXPECT_EQ(run, c.quotations) << ::testing::PrintToString(c.collections);
      }
    }
  }
}

TEST_F(SharesTest, JsonNamesTheCollectionAndTheEntry) {
  PickOptions options;
  options.collections = {dir_ / "D/x"};
  options.json = true;
  options.count = 2;
  const std::string out = PickOnce(context_, options);
  const std::string x = dir_ / "D/x";
  const std::string first = "{\"text\": \"x1\", \"collection\": \"" + x + "\", \"entry\": 2}\n";
  const std::string second = "{\"text\": \"x2\", \"collection\": \"" + x + "\", \"entry\": 3}\n";
  EXPECT_TRUE(out == first + second || out == second + first) << out;
}

unsigned g_slept = 0;

TEST_F(SharesTest, DashWWaitsLongerForALongerQuotation) {
  EXPECT_EQ(WaitSeconds(0), 6u);
  EXPECT_EQ(WaitSeconds(139), 6u);
  EXPECT_EQ(WaitSeconds(140), 7u);
  EXPECT_EQ(WaitSeconds(2000), 100u);
  WriteBytes(dir_ / "LONG.DAT", CrLfLines({"Long", std::string(199, 'x')}));
  context_.sleep = [](unsigned seconds) { g_slept = seconds; };
  PickOptions options;
  options.collections = {"LONG.DAT"};
  options.wait = true;
  PickOnce(context_, options);
  EXPECT_EQ(g_slept, 10u);  // 199 bytes and the line end
}

TEST_F(SharesTest, OnATerminalTheTextIsWrappedToItsWidth) {
  WriteBytes(dir_ / "WORDS.DAT", CrLfLines({"Words", "one two three four five six seven"}));
  Pty pty(12);
  context_.out = pty.stream();
  PickOptions options;
  options.collections = {"WORDS.DAT"};
  ASSERT_EQ(RunPick(context_, options), kExitOk);
  EXPECT_EQ(pty.Sent(), "one two\nthree four\nfive six\nseven\n");
  options.show.width = 20;
  ASSERT_EQ(RunPick(context_, options), kExitOk);
  EXPECT_EQ(pty.Sent(), "one two three four\nfive six seven\n");
  options.show.width = 0;
  options.show.one_line = true;
  ASSERT_EQ(RunPick(context_, options), kExitOk);
  EXPECT_EQ(pty.Sent(), "one two three four five six seven\n");
}

}  // namespace
}  // namespace tool
