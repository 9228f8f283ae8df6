#include "platform/data_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/program_path.h"
#include "tests/platform/case_names.h"

namespace {

using testing_support::PrintTo;

std::string OwnDirectory() {
  const std::string path = platform::ProgramPath();
  return path.substr(0, path.find_last_of('/') + 1);
}

struct VariableCase {
  const char* name;
  const char* value;     // nullptr: unset
  const char* expected;  // nullptr: the test program's own directory
};

class DataDirectoryChoice : public testing::TestWithParam<VariableCase> {
 protected:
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

}  // namespace
