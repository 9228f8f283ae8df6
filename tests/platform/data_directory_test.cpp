/*
 * Checks that VELMORA_HOME chooses the data directory, with the program's own directory as the
 * fallback, and that VELMORA_READ_ONLY keeps files from being written there. A table covers the
 * forms the first variable can take; the later tests change the variables between calls. The
 * environment belongs to the whole process, so a value left set would reach the tests that run
 * afterwards.
 */
#include "platform/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/failure.h"
#include "platform/program_path.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::PrintTo;

std::string OwnDirectory() {
  const std::string path = platform::ProgramPath();
  // Keeps the slash: "/a/b/test" becomes "/a/b/". Without any slash, npos + 1 wraps to 0 and the
  // result is empty.
  return path.substr(0, path.find_last_of('/') + 1);
}

struct VariableCase {
  const char* name;
  const char* value;     // nullptr: unset
  const char* expected;  // nullptr: the test program's own directory
};

class DataDirectoryChoice : public testing::TestWithParam<VariableCase> {
 protected:
  // Runs even after a failed expectation, so no case hands its value to the next.
  void TearDown() override { ::unsetenv("VELMORA_HOME"); }
};

TEST_P(DataDirectoryChoice, FollowsTheVariable) {
  const VariableCase& c = GetParam();
  if (c.value == nullptr) {
    ::unsetenv("VELMORA_HOME");
  } else {
    ::setenv("VELMORA_HOME", c.value, 1);
  }
  EXPECT_EQ(platform::DataDirectory(), c.expected == nullptr ? OwnDirectory() : c.expected);
}

// The names end up in the test names, where GoogleTest accepts only letters, digits and
// underscores and wants each one unique.
INSTANTIATE_TEST_SUITE_P(
    Table, DataDirectoryChoice,
    testing::Values(VariableCase{"Unset", nullptr, nullptr}, VariableCase{"Empty", "", nullptr},
                    VariableCase{"GetsATrailingSlash", "/home/ann/quotes", "/home/ann/quotes/"},
                    VariableCase{"KeepsItsTrailingSlash", "/home/ann/quotes/", "/home/ann/quotes/"},
                    VariableCase{"RootDirectory", "/", "/"},
                    VariableCase{"BlanksAndAColonStay", "/srv/my quotes:2", "/srv/my quotes:2/"},
                    VariableCase{"ARelativeNameIsTakenAsItStands", "quotes", "quotes/"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataDirectory, IsReadAfreshOnEveryCall) {
  ::setenv("VELMORA_HOME", "/first", 1);
  EXPECT_EQ(platform::DataDirectory(), "/first/");
  ::setenv("VELMORA_HOME", "/second", 1);
  EXPECT_EQ(platform::DataDirectory(), "/second/");
  ::unsetenv("VELMORA_HOME");
  EXPECT_EQ(platform::DataDirectory(), OwnDirectory());
}

// Set and not empty: the launchers' word that the directory is not the
// user's to write.
TEST(DataDirectory, IsReadOnlyOnlyWhenTheVariableHoldsSomething) {
  ::unsetenv("VELMORA_READ_ONLY");
  EXPECT_FALSE(platform::DataDirectoryIsReadOnly());
  ::setenv("VELMORA_READ_ONLY", "", 1);
  EXPECT_FALSE(platform::DataDirectoryIsReadOnly());
  ::setenv("VELMORA_READ_ONLY", "1", 1);
  EXPECT_TRUE(platform::DataDirectoryIsReadOnly());
  ::unsetenv("VELMORA_READ_ONLY");
}

// Read-only, nothing is written into the directory (by whatever name it is
// reached), and everything else is written as ever.
TEST(DataDirectory, ReadOnlyRefusesEveryFileInItBeforeAnythingIsWritten) {
  testing_support::ScratchDirectory data;
  testing_support::ScratchDirectory elsewhere;
  testing_support::WriteBytes(data / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  constexpr platform::Site kSite{platform::kStartupModule, 0x0999};
  ::setenv("VELMORA_HOME", data.path().c_str(), 1);
  ::setenv("VELMORA_READ_ONLY", "1", 1);
  // The path ends with a slash, which must go before the last name can be cut out. For "/tmp/abc/"
  // that name is "abc", and the detour becomes elsewhere's "../abc", which leads back to the data
  // directory as long as both scratch directories have the same parent.
  const std::string trimmed = data.path().substr(0, data.path().size() - 1);
  const std::string by_another_road = elsewhere / ("../" + trimmed.substr(trimmed.rfind('/') + 1));
  // An existing file, a new one, a path with a "./" step and the detour: comparing the leading
  // text of the paths would not catch the last.
  for (const std::string& target :
       {data / "QUOTE.FIL", data / "quote.out", data / "./NEW.BIN", by_another_road + "/x.DAT"}) {
    SCOPED_TRACE(target);
    try {
      platform::ReplacementFile file(target, kSite);
      // Does not leave the test, unlike FAIL, so the remaining targets are tried and the variables
      // are still unset below.
      ADD_FAILURE() << "written";
    } catch (const platform::Failure& failure) {
      EXPECT_STREQ(failure.what(), "Path/File access error");
    }
  }
  // Both variables are still set here, which shows that the refusal covers the data directory
  // alone.
  platform::ReplaceTextFile(elsewhere / "quote.out", {"a line"}, kSite);
  EXPECT_EQ(testing_support::ReadBytes(elsewhere / "quote.out"), "a line\r\n");
  ::unsetenv("VELMORA_READ_ONLY");
  ::unsetenv("VELMORA_HOME");
  EXPECT_EQ(testing_support::ReadBytes(data / "QUOTE.FIL"), "DEFAULT.DAT\r\n");
  // With the variables gone the same file can be replaced, so it was they, not the file's own
  // rights, that stood in the way.
  platform::ReplaceTextFile(data / "QUOTE.FIL", {"POETS.DAT"}, kSite);
  EXPECT_EQ(testing_support::ReadBytes(data / "QUOTE.FIL"), "POETS.DAT\r\n");
}

}  // namespace
