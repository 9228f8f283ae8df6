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
#include "tool/progress_bar.h"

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

}  // namespace
}  // namespace tool
