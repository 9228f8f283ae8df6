/*
 * Checks how paths are cut and joined, and where the running program is found. The first two work
 * on strings alone and run from tables; the last asks the system about this test binary. A
 * directory part keeps its trailing slash, so directory and name put together give the path back.
 */
#include "platform/program_path.h"
#include "tests/platform/case_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using testing_support::PrintTo;

struct SplitCase {
  const char* path;
  const char* directory;
  const char* name;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  testing_support::PrintPrintable(c.path, os);
}

// Every place that takes a path apart at its last `/` goes through this one
// split, so its edge cases are here and nowhere else.
class SplitAtLastSlash : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAtLastSlash, CutsAfterTheLastSeparator) {
  const platform::PathSplit split = platform::SplitAtLastSlash(GetParam().path);
  EXPECT_EQ(split.directory, GetParam().directory);
  EXPECT_EQ(split.name, GetParam().name);
  // DirectoryPart must agree with the split on every row, so the two cannot drift apart.
  EXPECT_EQ(platform::DirectoryPart(GetParam().path), GetParam().directory);
}

// Only '/' separates. A drive prefix or backslashes stay in the name, and of a doubled slash both
// stay with the directory: "a//b" gives "a//" and "b".
INSTANTIATE_TEST_SUITE_P(
    Table, SplitAtLastSlash,
    ::testing::Values(SplitCase{"/opt/velmora/velmora", "/opt/velmora/", "velmora"},
                      SplitCase{"/velmora", "/", "velmora"}, SplitCase{"velmora", "", "velmora"},
                      SplitCase{"", "", ""}, SplitCase{"/", "/", ""},
                      SplitCase{"/a:b/c:d", "/a:b/", "c:d"},
                      SplitCase{"C:VELMORA.EXE", "", "C:VELMORA.EXE"},
                      SplitCase{"/dir/", "/dir/", ""}, SplitCase{"a//b", "a//", "b"},
                      SplitCase{"a\\b\\c", "", "a\\b\\c"}));

struct JoinCase {
  const char* directory;
  const char* name;
  const char* joined;
};

void PrintTo(const JoinCase& c, std::ostream* os) {
  testing_support::PrintPrintable(c.joined, os);
}

class JoinPath : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPath, AddsOneSeparatorWhenNeeded) {
  EXPECT_EQ(platform::JoinPath(GetParam().directory, GetParam().name), GetParam().joined);
}

// An empty directory joins as the root. The empty directory that the split gives for a bare
// "velmora" therefore does not join back to it but gives "/velmora".
INSTANTIATE_TEST_SUITE_P(
    Table, JoinPath,
    ::testing::Values(JoinCase{"/opt/velmora", "QUOTE.FIL", "/opt/velmora/QUOTE.FIL"},
                      JoinCase{"/opt/velmora/", "QUOTE.FIL", "/opt/velmora/QUOTE.FIL"},
                      JoinCase{"/", "QUOTE.FIL", "/QUOTE.FIL"},
                      JoinCase{"", "QUOTE.FIL", "/QUOTE.FIL"},
                      JoinCase{"C:", "QUOTE.FIL", "C:/QUOTE.FIL"}));

TEST(ProgramPath, NamesThisRunningProgram) {
  const std::string path = platform::ProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path;
  const std::string directory = platform::ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  EXPECT_EQ(path.substr(0, directory.size()), directory);
  // This is the file name of the test executable, so renaming that build target means changing it
  // here.
  EXPECT_EQ(path.substr(directory.size()), "platform_tests");
}

}  // namespace
