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
#include <clocale>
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
#include "text/cp437.h"
#include "text/utf8.h"
#include "tool/directory.h"
#include "tool/filter.h"
#include "tool/import.h"
#include "tool/output.h"
#include "tool/pattern_bounds.h"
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

// Draws `value` each time; the first `replacements` draws, which fall
// between a pick's count and its taking of the chosen quotation, first put
// the next prepared file in place of the collection, as another program
// replacing it would.
class ReplacingSource final : public platform::UniformSource {
 public:
  ReplacingSource(double value, std::string target, std::vector<std::string> replacements)
      : value_(value), target_(std::move(target)), replacements_(std::move(replacements)) {}
  double Draw() override {
    if (next_ < replacements_.size()) {
      EXPECT_EQ(std::rename(replacements_[next_++].c_str(), target_.c_str()), 0);
    }
    return value_;
  }

 private:
  double value_;
  std::string target_;
  std::vector<std::string> replacements_;
  std::size_t next_ = 0;
};

struct ChangeCase {
  const char* name;
  bool binary;
  std::optional<std::int64_t> at_most;
  const char* pattern;
};

class PickOfAChangingCollection : public ::testing::TestWithParam<ChangeCase> {
 protected:
  // The collection as the pick first counts it, and as another program
  // leaves it right after: fewer quotations qualify.
  void Prepare(const std::string& path, const std::vector<std::string>& lines) {
    WriteBytes(path + ".DAT", CrLfLines(lines));
    if (GetParam().binary) {
      quotes::ConvertToBinary(path + ".DAT", path + ".BIN");
      std::remove((path + ".DAT").c_str());
    }
  }
  std::string Ending() const { return GetParam().binary ? ".BIN" : ".DAT"; }
  PickOptions Options() const {
    PickOptions options;
    options.collections = {"SAYINGS" + Ending()};
    options.filter.at_most = GetParam().at_most;
    if (GetParam().pattern != nullptr) {
      options.filter.pattern = std::make_shared<Pattern>(GetParam().pattern, false);
    }
    return options;
  }
  const std::vector<std::string> before_ = {"Before", "x one", "x two", "x three", "x four"};
  const std::vector<std::string> after_ = {"After", "a longer line", "x 1"};
};

TEST_P(PickOfAChangingCollection, IsCountedAgainNeverAnEmptyQuotation) {
  ScratchDirectory directory;
  Prepare(directory / "SAYINGS", before_);
  Prepare(directory / "SPARE", after_);
  // The last of the four that qualified before: past what qualifies after.
  ReplacingSource source(0.9, directory / ("SAYINGS" + Ending()),
                         {directory / ("SPARE" + Ending())});
  Context context;
  context.directory = directory.path();
  context.source = &source;
  EXPECT_EQ(PickOnce(context, Options()), "x 1\n");
}

TEST_P(PickOfAChangingCollection, ThatNeverHoldsStillIsReported) {
  ScratchDirectory directory;
  Prepare(directory / "SAYINGS", before_);
  std::vector<std::string> spares;
  for (int i = 0; i < 10; ++i) {
    const std::string spare = directory / ("SPARE" + std::to_string(i));
    Prepare(spare, i % 2 == 0 ? after_ : before_);
    spares.push_back(spare + Ending());
  }
  ReplacingSource source(0.9, directory / ("SAYINGS" + Ending()), spares);
  Context context;
  context.directory = directory.path();
  context.source = &source;
  char* buffer = nullptr;
  std::size_t size = 0;
  context.out = ::open_memstream(&buffer, &size);
  try {
    RunPick(context, Options());
    ADD_FAILURE() << "a pick out of a collection that changed each time";
  } catch (const ToolError& error) {
    EXPECT_EQ(std::string(error.what()),
              "SAYINGS" + Ending() + ": changed each time it was read (5 times); try again");
  }
  std::fclose(context.out);
  EXPECT_EQ(std::string(buffer, size), "");
  std::free(buffer);
}

INSTANTIATE_TEST_SUITE_P(Filters, PickOfAChangingCollection,
                         ::testing::Values(ChangeCase{"MatchText", false, {}, "^x"},
                                           ChangeCase{"MatchBinary", true, {}, "^x"},
                                           ChangeCase{"ShortText", false, 7, nullptr},
                                           ChangeCase{"ShortBinary", true, 7, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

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

// Draws spread over [0, 1) in no order, the same every run.
class ScrambledSource final : public platform::UniformSource {
 public:
  double Draw() override {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  std::uint64_t state_ = 12345;
};

// The model of a draw without repeats: the n-th of the quotations not seen
// yet, in file order; once every one has been seen, all are unseen again.
std::size_t NthUnseen(std::vector<bool>& seen, std::size_t& left, ScrambledSource& source) {
  if (left == 0) {
    seen.assign(seen.size(), false);
    left = seen.size();
  }
  auto wanted = platform::ScaleToCount(source.Draw(), left);
  std::size_t index = 0;
  for (;; ++index) {
    if (!seen[index] && wanted-- == 0) {
      break;
    }
  }
  seen[index] = true;
  --left;
  return index;
}

// Many picks in one run: each draw is the n-th quotation of those not picked
// yet, in file order, never one picked before while an unseen one is left;
// once all have been picked, it starts over. Enough picks that the set of
// those seen outgrows a short list.
TEST(PickCount, EachDrawTakesTheNthUnseenQuotation) {
  // Past every quotation and on again; many picks among many quotations.
  for (const auto& [quotations, picks] : {std::pair{1000, 2500}, std::pair{32000, 1500}}) {
    SCOPED_TRACE(quotations);
    ScratchDirectory directory;
    std::vector<std::string> lines = {"Title"};
    for (int i = 0; i < quotations; ++i) {
      lines.push_back(std::to_string(i).insert(0, 1, 'q'));
    }
    WriteBytes(directory / "MANY.DAT", CrLfLines(lines));
    Context context;
    context.directory = directory.path();
    ScrambledSource source;
    context.source = &source;
    PickOptions options;
    options.collections = {directory / "MANY.DAT"};
    options.count = picks;
    const std::string shown = PickOnce(context, options);

    ScrambledSource model_source;
    std::vector<bool> seen(static_cast<std::size_t>(quotations), false);
    std::size_t left = seen.size();
    std::string expected;
    for (int pick = 0; pick < picks; ++pick) {
      const std::size_t index = NthUnseen(seen, left, model_source);
      if (pick > 0) {
        expected += "%\n";
      }
      expected += 'q';
      expected += std::to_string(index);
      expected += '\n';
    }
    EXPECT_EQ(shown, expected);
  }
}

// Picks by length from either kind, one a run and many in one run: each draw
// is the n-th of the qualifying quotations not picked yet, in file order,
// whether the count noted which qualify or the one pick finds its own again
// among the lengths; once all have been picked, it starts over.
TEST(PickCount, ByLengthEachDrawTakesTheNthUnseenQualifyingQuotation) {
  ScratchDirectory directory;
  std::vector<std::string> lines = {"Title"};
  std::vector<std::string> qualifying;  // of at most 6 bytes, in file order
  for (int i = 0; i < 3000; ++i) {
    std::string text = 'q' + std::to_string(i);
    if (i % 3 == 1) {
      text += " and more";
    }
    if (text.size() <= 6) {
      qualifying.push_back(text);
    }
    lines.push_back(std::move(text));
  }
  WriteBytes(directory / "MANY.DAT", CrLfLines(lines));
  quotes::ConvertToBinary(directory / "MANY.DAT", directory / "MANY.BIN");
  for (const char* name : {"MANY.DAT", "MANY.BIN"}) {
    // One pick a run 300 times; 2500 in one run, past the 2000 that qualify.
    for (const auto& [runs, picks] : {std::pair{300, 1}, std::pair{1, 2500}}) {
      SCOPED_TRACE(std::string(name) + ", " + std::to_string(picks) + " a run");
      Context context;
      context.directory = directory.path();
      ScrambledSource source;
      context.source = &source;
      PickOptions options;
      options.collections = {name};
      options.filter.at_most = 6;
      options.count = picks;
      std::string shown;
      for (int run = 0; run < runs; ++run) {
        shown += PickOnce(context, options);
      }

      ScrambledSource model_source;
      std::string expected;
      for (int run = 0; run < runs; ++run) {
        std::vector<bool> seen(qualifying.size(), false);
        std::size_t left = qualifying.size();
        for (int pick = 0; pick < picks; ++pick) {
          const std::size_t index = NthUnseen(seen, left, model_source);
          expected += (pick > 0 ? "%\n" : "") + qualifying[index] + '\n';
        }
      }
      EXPECT_EQ(shown, expected);
    }
  }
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

struct BoundCase {
  const char* name;
  std::string pattern;
  const char* refusal;  // a part of the reason, or nullptr: taken
};

class PatternBoundsTest : public ::testing::TestWithParam<BoundCase> {};

TEST_P(PatternBoundsTest, RefusesWhatTheMatcherCannotTake) {
  const std::string why = WhyPastBounds(GetParam().pattern);
  if (GetParam().refusal == nullptr) {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_NE(why.find(GetParam().refusal), std::string::npos) << why;
  }
}

std::string Times(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    out += piece;
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternBoundsTest,
    ::testing::Values(
        BoundCase{"Plain", "^[Tt]he (quick|slow) .* fox$", nullptr},
        BoundCase{"Nested100", Times("(", 100) + "a" + Times(")", 100), nullptr},
        BoundCase{"Nested101", Times("(", 101) + "a" + Times(")", 101), "nests groups too deep"},
        BoundCase{"Nested15000", Times("(", 15000), "too long"},
        BoundCase{"Stars10", "a" + Times("*", 10), nullptr},
        BoundCase{"Stars11", "a" + Times("*", 11), "stacks repetitions too deep"},
        BoundCase{"GroupStars11", Times("(", 11) + "a" + Times(")*", 11),
                  "stacks repetitions too deep"},
        BoundCase{"Length4096", Times("a", 4096), nullptr},
        BoundCase{"Length4097", Times("a", 4097), "too long"},
        BoundCase{"LargestInterval", "a{32767}", nullptr},
        BoundCase{"IntervalOfIntervals", "(a{300}){300}", "(more than 100000 parts)"},
        BoundCase{"StackedIntervals", "a{9}{9}{9}{9}{9}{9}", "more than 100000 parts"},
        BoundCase{"CountPastTheLargest", "a{99999}{99999}{99999}", "more than 100000 parts"},
        BoundCase{"Pluses", "a" + Times("+", 10), nullptr},
        BoundCase{"CopiesAndLoops", "a" + Times("{2,}", 10), "more than 100000 parts"},
        BoundCase{"EmptyGroups", "(){999}", nullptr},
        BoundCase{"ManyEmptyGroups", "(){32767}", "choices and repeats"},
        BoundCase{"OptionalCopies", "(a?){32767}", "copied out"},
        BoundCase{"OptionalsInALoop", "((a?){700})*", "choices and repeats"},
        BoundCase{"WordAnchors12", Times("\\b", 12), nullptr},
        BoundCase{"WordAnchors13", Times("\\b", 13), "anchors in a row"},
        BoundCase{"AnchorsInLoops", Times("(\\b)*", 7), "anchors in a row"},
        BoundCase{"AnchorsInAnInterval", "(^|$){13}", "anchors in a row"},
        BoundCase{"AnchorsBetweenLetters", Times("a\\b", 500), nullptr},
        BoundCase{"BracketHoldsTheOperators", "[(*+?{]" + Times("[*]", 20), nullptr},
        BoundCase{"EscapedParentheses", Times("\\(", 2000), nullptr},
        BoundCase{"UnmatchedParenthesis", Times(")", 200) + "(", nullptr},
        BoundCase{"BackReference", "(a*)\\1b", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PatternTrial, WhatTheMeasureMissesIsStoppedInTheChild) {
  // Within every bound, yet regcomp runs for minutes: the child is stopped
  // after its seconds, and this process never compiles it.
  const std::string slow = "(a??{20}){1,}";
  ASSERT_EQ(WhyPastBounds(slow), "");
  EXPECT_NE(WhyCompileFails(slow, {.cpu_seconds = 1})
                .find("took the matcher more than 1 seconds to compile"),
            std::string::npos);
  EXPECT_EQ(WhyCompileFails("^[Tt]he (quick|slow) .* fox$"), "");
  // A syntax error is regcomp's to report, in this process.
  EXPECT_EQ(WhyCompileFails("(unclosed"), "");
}

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_TEST_SANITIZED 1
#endif
#endif
#ifndef VELMORA_TEST_SANITIZED
// The trial caps no memory under a sanitizer, which reserves terabytes.
TEST(PatternTrial, AMatcherOutOfMemoryIsNamed) {
  // 17 MB for regcomp, given 8.
  EXPECT_EQ(WhyCompileFails("(){999}", {.memory_bytes = 8 << 20}),
            "ran the matcher out of memory as it was compiled");
}
#endif

// --- matching as shown -------------------------------------------------------

// The text as matching used to spell it before every match: each code point
// decoded and spelt again when the whole text is valid UTF-8, else each byte
// from 128 up through code page 437.
std::string ShownCodePointByCodePoint(const std::string& bytes) {
  std::string out;
  char32_t cp;
  bool valid = true;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = text::Utf8SequenceAt(bytes, i, &cp);
    if (length == 0) {
      valid = false;
      break;
    }
    text::AppendUtf8(out, cp);
    i += length;
  }
  if (valid) {
    return out;
  }
  out.clear();
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text::AppendUtf8(out, byte < 0x80 ? char32_t{byte} : text::Cp437ToUnicode(byte));
  }
  return out;
}

// That spelling, then regexec over the whole of it.
bool MatchedAfterSpelling(const std::string& expression, bool ignore_case, PatternSyntax syntax,
                          const std::string& bytes) {
  regex_t compiled;
  const int flags = (syntax == PatternSyntax::Extended ? REG_EXTENDED : REG_NEWLINE) | REG_NOSUB |
                    (ignore_case ? REG_ICASE : 0);
  EXPECT_EQ(::regcomp(&compiled, expression.c_str(), flags), 0) << expression;
  const std::string shown = ShownCodePointByCodePoint(bytes);
  regmatch_t range[1];
  range[0].rm_so = 0;
  range[0].rm_eo = static_cast<regoff_t>(shown.size());
  const bool matched = ::regexec(&compiled, shown.c_str(), 1, range, REG_STARTEND) == 0;
  ::regfree(&compiled);
  return matched;
}

// Runs in the UTF-8 locale, where case reaches past ASCII, and gives the
// process its locale back after.
class PatternAsShownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Pattern("loads the user's locale", false);
    before_ = std::setlocale(LC_CTYPE, nullptr);
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
      GTEST_SKIP() << "no C.UTF-8 locale";
    }
  }
  void TearDown() override { std::setlocale(LC_CTYPE, before_.c_str()); }

 private:
  std::string before_;
};

TEST_F(PatternAsShownTest, MatchesWhatSpellingEachCodePointThenMatchingMatched) {
  using namespace std::string_literals;
  const std::string ascii_block = "sixteen letters.";  // one block of the scan
  const std::vector<std::string> entries = {
      "",
      "the cat sat",
      "The Cat again",
      "first line\nsecond line ends in x",
      ascii_block + ascii_block + "and a tail",
      "caf\xC3\xA9 au lait",                                 // UTF-8
      "\xC3\x89lan vital",                                   // UTF-8, a capital beyond ASCII
      ascii_block.substr(0, 15) + "\xC3\xA9" + ascii_block,  // across two blocks
      ascii_block + "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97",  // box drawing in UTF-8
      "\xF0\x9F\x98\x80 smile",                              // four bytes
      "caf\x82 au lait",                                     // code page 437
      "\x90lan vital",                                       // code page 437 capital
      "\xC9\xCD\xBB box \xC8\xCD\xBC",                       // DOS box drawing
      ascii_block + ascii_block + "caf\x82",                 // the DOS byte late
      "caf\xC3\xA9 and caf\x82",                             // both: not UTF-8 as a whole
      "a\0b"s,                                               // NUL inside a binary entry
      "nul \0 then caf\xC3\xA9"s,                            // NUL in UTF-8
      "nul \0 then caf\x82"s,                                // NUL in code page 437
      "\xC0\xAF overlong",                                   // invalid sequences, each
      "\xED\xA0\x80 surrogate",
      "cut short \xE6\x97",
      "\xF4\x90\x80\x80 past the last",
      "lone \x80 continuation",
      "\xFF\xFE",
      "\x1b[31mred\x1b[0m",  // controls stay in what is matched
      "tab\there",
  };
  const std::vector<std::string> expressions = {
      "cat",
      "^the",
      "x$",
      "^second",
      "caf\xC3\xA9",
      "\xC3\xA9lan",
      "\xC3\x89",
      "\xE2\x95\x94",
      "\xE2\x94\x9C",
      "tail$",
      "a.b",
      "nul . then",
      "[^a-z ]",
      ".",
      "^$",
      "(cat|lait)$",
      "[[:alpha:]]+\xC3\xA9",
      "\x1b\\[",
      "\xC3\x87",
      "\xE2\x8C\x90",
      "red",
      "\t",
      "^.*$",
      "lan v",
      "\xF0\x9F\x98\x80",
  };
  int matches = 0;
  int tried = 0;
  for (const PatternSyntax syntax : {PatternSyntax::Extended, PatternSyntax::Basic}) {
    for (const bool ignore_case : {false, true}) {
      for (const std::string& expression : expressions) {
        const Pattern pattern(expression, ignore_case, syntax);
        for (const std::string& entry : entries) {
          const bool expected = MatchedAfterSpelling(expression, ignore_case, syntax, entry);
          EXPECT_EQ(pattern.Matches(entry), expected)
              << testing::PrintToString(expression) << (ignore_case ? " -i" : "")
              << (syntax == PatternSyntax::Basic ? " basic" : "") << " on "
              << testing::PrintToString(entry);
          matches += expected ? 1 : 0;
          ++tried;
        }
      }
    }
  }
  // Neither answer is rare among the cases.
  EXPECT_GT(matches, tried / 10);
  EXPECT_LT(matches, tried * 9 / 10);
}

TEST_F(PatternAsShownTest, FindsDosLettersCaseBeyondAsciiAndTextPastANul) {
  using namespace std::string_literals;
  EXPECT_TRUE(Pattern("caf\xC3\xA9", false).Matches("caf\x82"));     // é in code page 437
  EXPECT_TRUE(Pattern("\xC3\xA9lan", true).Matches("\x90lan"));      // É there, -i
  EXPECT_TRUE(Pattern("\xC3\xA9lan", true).Matches("\xC3\x89lan"));  // É in UTF-8, -i
  EXPECT_FALSE(Pattern("\xC3\xA9lan", false).Matches("\xC3\x89lan"));
  EXPECT_TRUE(Pattern("\xE2\x95\x94", false).Matches("\xC9\xCD\xBB"));  // DOS box drawing
  // The lead byte of UTF-8's é, read through the code page, is a box piece.
  EXPECT_TRUE(Pattern("\xE2\x94\x9C", false).Matches("caf\xC3\xA9 caf\x82"));
  EXPECT_FALSE(Pattern("\xE2\x94\x9C", false).Matches("caf\xC3\xA9"));
  // The text goes on past a NUL, which . does not take, as regcomp has it.
  EXPECT_TRUE(Pattern("after", false).Matches("before\0after"s));
  EXPECT_FALSE(Pattern("e.a", false).Matches("before\0after"s));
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
