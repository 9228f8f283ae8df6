// Files that change under the program, at exactly the same moment every run:
// a preloaded library shortens, replaces or removes a file right before the
// program's Nth open of it. The program must end with its report and leave
// the file it was replacing whole, or do its job with what it found; a binary
// quote file it writes must always agree with its own index.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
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

std::string TextOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> Numbered(const std::string& title, int quotes, const std::string& word) {
  std::vector<std::string> lines = {title};
  for (int i = 1; i <= quotes; ++i)
    lines.push_back(word + " " + std::to_string(i) + ".");
  return lines;
}

std::vector<std::string> Prefix(const std::vector<std::string>& lines, std::size_t n) {
  return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size()))};
}

ProcessOptions WithChange(ProcessOptions options, const std::string& name, int at,
                          const std::string& action) {
  Preload(options, {kChangeOnOpen});
  options.env_set["VELMORA_CHANGE_NAME"] = name;
  options.env_set["VELMORA_CHANGE_AT"] = std::to_string(at);
  options.env_set["VELMORA_CHANGE_ACTION"] = action;
  options.env_set["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  return options;
}

// A scratch directory beside the program directory for prepared replacements.
class ChangingFiles : public ::testing::Test {
 protected:
  TempProgramDirectory dir_{kPreloadableProgram};
  TempProgramDirectory spare_{kPreloadableProgram};

  // quote.out after a run that must fail with `message` or (when `quotes` is
  // not empty) may succeed with one of them.
  void ExpectQuoteOutRun(const ProcessOptions& options, const std::set<std::string>& messages,
                         const std::set<std::string>& quotes, int runs) {
    const std::string before = "quote.out before the change\r\n";
    for (int run = 0; run < runs; ++run) {
      SCOPED_TRACE("run " + std::to_string(run + 1));
      prepare_();
      dir_.Write("quote.out", before);
      ProcessResult result = RunProcess(options);
      if (result.exit_code == 255) {
        auto report = ParseFailureReport(result.err);
        ASSERT_TRUE(report.has_value()) << result.err;
        EXPECT_EQ(messages.count(report->message), 1u) << report->message;
        EXPECT_EQ(dir_.Read("quote.out"), before);
      } else {
        ASSERT_EQ(Describe(result), "exit 0") << result.err;
        const std::string out = dir_.Read("quote.out");
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(quotes.count(out.substr(0, out.size() - 2)), 1u) << out;
      }
      if (HasFailure())
        return;
    }
  }

  std::function<void()> prepare_ = [] {};
};

TEST_F(ChangingFiles, TextCollectionShortenedBetweenCountAndPickEndsPastEndOfFile) {
  const auto lines = Numbered("Counted sayings", 50, "Saying");
  prepare_ = [&] {
    dir_.Write("QUOTE.FIL", "SAYINGS.DAT\r\n");
    dir_.Write("SAYINGS.DAT", TextOf(lines));
  };
  // Down to the title alone before the second pass: no line k is left.
  ExpectQuoteOutRun(WithChange(dir_.FileOutputRun(), "SAYINGS.DAT", 2,
                               "truncate:" + std::to_string(TextOf(Prefix(lines, 1)).size())),
                    {"Input past end of file"}, {}, 5);
}

TEST_F(ChangingFiles, TextCollectionHalvedBetweenCountAndPickGivesAnEarlyLineOrTheReport) {
  const auto lines = Numbered("Counted sayings", 40, "Saying");
  prepare_ = [&] {
    dir_.Write("QUOTE.FIL", "SAYINGS.DAT\r\n");
    dir_.Write("SAYINGS.DAT", TextOf(lines));
  };
  const auto kept = Prefix(lines, 21);
  ExpectQuoteOutRun(WithChange(dir_.FileOutputRun(), "SAYINGS.DAT", 2,
                               "truncate:" + std::to_string(TextOf(kept).size())),
                    {"Input past end of file"}, {kept.begin() + 1, kept.end()}, 30);
}

TEST_F(ChangingFiles, TextCollectionReplacedBetweenCountAndPickGivesALineOfTheNewFile) {
  const auto lines = Numbered("Old sayings", 10, "Old saying");
  const auto replacement = Numbered("New sayings", 30, "New saying");
  prepare_ = [&] {
    dir_.Write("QUOTE.FIL", "SAYINGS.DAT\r\n");
    dir_.Write("SAYINGS.DAT", TextOf(lines));
    spare_.Write("NEW.DAT", TextOf(replacement));
  };
  // The count came from the old file, so only the new file's first ten
  // quotations can be picked.
  const auto reachable = Prefix(replacement, 11);
  ExpectQuoteOutRun(
      WithChange(dir_.FileOutputRun(), "SAYINGS.DAT", 2, "replace:" + spare_.File("NEW.DAT")), {},
      {reachable.begin() + 1, reachable.end()}, 20);
}

// Under a name in another case than the program spells it, the pointer file
// is found by the listing before it is opened: its third open, after two of
// the name as spelt (the first try, and the reader's own first try).
TEST_F(ChangingFiles, PointerFileRemovedBetweenListingAndOpenEndsFileNotFound) {
  prepare_ = [&] {
    dir_.Write("quote.fil", "SAYINGS.DAT\r\n");
    dir_.Write("SAYINGS.DAT", TextOf(Numbered("Sayings", 3, "Saying")));
  };
  ExpectQuoteOutRun(WithChange(dir_.FileOutputRun(), "QUOTE.FIL", 3, "remove"), {"File not found"},
                    {}, 1);
}

// Under the name as spelt, the open is the look: a pointer file gone before
// it was never there.
TEST_F(ChangingFiles, PointerFileRemovedBeforeItsOpenIsNoPointerFile) {
  prepare_ = [&] {
    dir_.Write("QUOTE.FIL", "SAYINGS.DAT\r\n");
    dir_.Write("SAYINGS.DAT", TextOf(Numbered("Sayings", 3, "Saying")));
  };
  ExpectQuoteOutRun(WithChange(dir_.FileOutputRun(), "QUOTE.FIL", 1, "remove"), {},
                    {"No Quote File! Choose 'File' then 'New Quote File' to continue."}, 1);
}

TEST_F(ChangingFiles, CollectionRemovedBetweenListingAndOpenEndsFileNotFound) {
  for (const std::string name : {"SAYINGS.DAT", "SAYINGS.BIN"}) {
    SCOPED_TRACE(name);
    prepare_ = [&] {
      dir_.Write("QUOTE.FIL", name + "\r\n");
      dir_.Write("DEFAULT.DAT", TextOf(Numbered("Fallback", 2, "Fallback")));
      const auto lines = Numbered("Sayings", 3, "Saying");
      dir_.Write(name, name.ends_with("DAT") ? TextOf(lines) : BinaryCollection(lines));
    };
    // The listing found the file, so there is no fallback to DEFAULT.DAT.
    ExpectQuoteOutRun(WithChange(dir_.FileOutputRun(), name, 1, "remove"), {"File not found"}, {},
                      1);
  }
}

// A conversion whose source changes between its passes. The earlier binary
// file must stay whole when the converter gives up; when it finishes, the new
// binary file must be exactly what the converter writes for some run of
// lines that the source held in one of its states.
struct ConversionChange {
  std::string name;
  int at_open;         // 2: before the index pass, 3: before the data pass
  std::string method;  // "replace" (a new file renamed over) or "rewrite" (same file, new bytes)
  std::vector<std::string> replacement;
};

std::ostream& operator<<(std::ostream& out, const ConversionChange& c) {
  return out << c.name;
}

const std::vector<std::string> kSource = Numbered("Source sayings", 20, "Saying");

class ConversionWhileSourceChanges : public ::testing::TestWithParam<ConversionChange> {};

TEST_P(ConversionWhileSourceChanges, LeavesTheEarlierFileWholeOrABinaryFileTrueToItsIndex) {
  const ConversionChange& c = GetParam();
  TempProgramDirectory dir(kPreloadableProgram);
  TempProgramDirectory spare(kPreloadableProgram);
  const std::string earlier = BinaryCollection(Numbered("Earlier", 2, "Earlier"));
  dir.Write("SOURCE.DAT", TextOf(kSource));
  dir.Write("SOURCE.BIN", earlier);
  spare.Write("NEW.DAT", TextOf(c.replacement));
  const std::set<std::string> names_before = dir.Names();

  ProcessOptions options;
  options.argv = {kDriver, "convert", dir.File("SOURCE.DAT"), dir.File("SOURCE.BIN")};
  ProcessResult result = RunProcess(
      WithChange(options, "SOURCE.DAT", c.at_open, c.method + ":" + spare.File("NEW.DAT")));
  if (result.exit_code == 255) {
    auto report = ParseFailureReport(result.err);
    ASSERT_TRUE(report.has_value()) << result.err;
    EXPECT_TRUE(IsProgramMessage(report->message)) << report->message;
    EXPECT_EQ(dir.Read("SOURCE.BIN"), earlier);
    EXPECT_EQ(dir.Names(), names_before);
    return;
  }
  ASSERT_EQ(Describe(result), "exit 0") << result.err;
  const std::string written = dir.Read("SOURCE.BIN");
  std::set<std::string> consistent;
  for (const auto* state : {&kSource, &c.replacement})
    for (std::size_t n = 0; n <= state->size(); ++n)
      consistent.insert(BinaryCollection(Prefix(*state, n)));
  EXPECT_EQ(consistent.count(written), 1u)
      << "the binary file does not agree with its index (" << written.size() << " bytes)";
  EXPECT_EQ(dir.Names(), names_before);
}

std::vector<ConversionChange> ConversionChanges() {
  const auto fewer = Numbered("Fewer sayings", 5, "Saying");
  // The source with further lines behind it.
  auto more = kSource;
  for (int i = 1; i <= 20; ++i)
    more.push_back("A later saying " + std::to_string(i) + ".");
  // As many lines as the source, each of another length.
  const auto reshaped = Numbered("Reshaped sayings, every one longer", 20,
                                 "A saying that has grown a good deal longer than it was,");
  std::vector<ConversionChange> changes;
  for (const std::string method : {"replace", "rewrite"}) {
    for (int at : {2, 3}) {
      const std::string when = at == 2 ? "BeforeIndexPass" : "BeforeDataPass";
      changes.push_back({method + "_" + when + "_FewerLines", at, method, fewer});
      changes.push_back({method + "_" + when + "_MoreLines", at, method, more});
      if (at == 2)
        changes.push_back({method + "_" + when + "_OtherLengths", at, method, reshaped});
    }
  }
  return changes;
}

INSTANTIATE_TEST_SUITE_P(Changes, ConversionWhileSourceChanges,
                         ::testing::ValuesIn(ConversionChanges()),
                         [](const auto& info) { return info.param.name; });

// Lines of other lengths between the index pass and the data pass, and a line
// that no longer fits its 16-bit length field.
INSTANTIATE_TEST_SUITE_P(
    ChangedLengths, ConversionWhileSourceChanges,
    ::testing::Values(
        ConversionChange{"replace_BeforeDataPass_OtherLengths", 3, "replace",
                         Numbered("Reshaped sayings, every one longer", 20,
                                  "A saying that has grown a good deal longer than it was,")},
        ConversionChange{"rewrite_BeforeDataPass_OtherLengths", 3, "rewrite",
                         Numbered("Reshaped sayings, every one longer", 20,
                                  "A saying that has grown a good deal longer than it was,")},
        // The size checks of the count pass are not made again: a line too
        // long for its 16-bit length field slips into the index.
        ConversionChange{"replace_BeforeIndexPass_LineTooLong",
                         2,
                         "replace",
                         {"Source sayings", std::string(40000, 'x'), "Saying 2."}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
