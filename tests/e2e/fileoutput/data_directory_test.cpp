// VELMORA_HOME as a user meets it in the file-output mode: the real program in
// a program directory of its own, its files in another directory.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/fileoutput/program_run.h"
#include "tests/platform/case_names.h"

namespace {

using testing_support::PrintTo;

using testing_support::CrLfLines;
using testing_support::EntriesOf;
using testing_support::ProgramDirectory;
using testing_support::ReadBytes;
using testing_support::ScratchDirectory;
using testing_support::WriteBytes;

const std::string kNoQuoteFile =
    "No Quote File! Choose 'File' then 'New Quote File' to continue.\r\n";

// Sets VELMORA_HOME for the programs this test starts, and clears it after.
class DataHomeVariable {
 public:
  explicit DataHomeVariable(const std::string& value) {
    ::setenv("VELMORA_HOME", value.c_str(), 1);
  }
  DataHomeVariable(const DataHomeVariable&) = delete;
  DataHomeVariable& operator=(const DataHomeVariable&) = delete;
  ~DataHomeVariable() { ::unsetenv("VELMORA_HOME"); }
};

// A program directory with a collection and a pointer file of its own, so
// that a quotation that comes from there is told apart from one that comes
// from the data directory.
struct TwoDirectories {
  TwoDirectories() {
    WriteBytes(program / "DEFAULT.DAT", CrLfLines({"Program", "from the program directory"}));
    WriteBytes(program / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  }
  ProgramDirectory program;
  ScratchDirectory home;
};

struct HomeCase {
  const char* name;
  // How VELMORA_HOME is spelt; "{home}" stands for the data directory without
  // its trailing '/'.
  const char* value;
  bool home_has_pointer_file;
  bool files_in_home;  // false: the program directory is used
  const char* quote_out;
};

class DataHome : public testing::TestWithParam<HomeCase> {};

TEST_P(DataHome, ChoosesTheDirectoryOfEveryFile) {
  const HomeCase& c = GetParam();
  TwoDirectories dirs;
  WriteBytes(dirs.home / "OWN.DAT", CrLfLines({"Own", "from the data directory"}));
  if (c.home_has_pointer_file) {
    WriteBytes(dirs.home / "Quote.fil", "own.dat\r\n");
  }
  std::string value = c.value;
  if (const auto at = value.find("{home}"); at != std::string::npos) {
    std::string home = dirs.home.path();
    home.pop_back();
    value.replace(at, 6, home);
  }
  DataHomeVariable variable(value);
  const auto result = dirs.program.Run({"/F"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string& written = c.files_in_home ? dirs.home.path() : dirs.program.path();
  EXPECT_EQ(ReadBytes(written + "quote.out"), c.quote_out);
  std::vector<std::string> home_entries{"OWN.DAT"};
  std::vector<std::string> program_entries{"DEFAULT.DAT", "QUOTE.FIL", "velmora"};
  if (c.home_has_pointer_file) {
    home_entries.insert(home_entries.begin() + 1, "Quote.fil");
  }
  auto& gains = c.files_in_home ? home_entries : program_entries;
  gains.push_back("quote.out");
  std::sort(gains.begin(), gains.end());
  EXPECT_EQ(EntriesOf(dirs.home.path()), home_entries);
  EXPECT_EQ(EntriesOf(dirs.program.path()), program_entries);
  EXPECT_TRUE(dirs.program.LeftInCurrentDirectory().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataHome,
    testing::Values(
        HomeCase{"WithoutTrailingSlash", "{home}", true, true, "from the data directory\r\n"},
        HomeCase{"WithTrailingSlash", "{home}/", true, true, "from the data directory\r\n"},
        HomeCase{"WithDotSteps", "{home}/./", true, true, "from the data directory\r\n"},
        // The pointer file of the program directory does not stand in.
        HomeCase{"NoPointerFileThere", "{home}", false, true, kNoQuoteFile.c_str()},
        HomeCase{"EmptyMeansTheProgramDirectory", "", true, false,
                 "from the program directory\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataHome, AMissingDirectoryEndsWithTheReportAndWritesNothing) {
  TwoDirectories dirs;
  DataHomeVariable variable(dirs.home / "missing");
  const auto result = dirs.program.Run({"/F"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.err, "\r\nPath not found in module STARTUP  at address 0001:0011\r\n");
  EXPECT_TRUE(EntriesOf(dirs.home.path()).empty());
  EXPECT_EQ(EntriesOf(dirs.program.path()),
            (std::vector<std::string>{"DEFAULT.DAT", "QUOTE.FIL", "velmora"}));
}

}  // namespace
