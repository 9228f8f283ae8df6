/*
 * Checks how paths are split and joined, and that the running program can find itself. The first
 * two tests are tables of pure string cases that touch no file. The last one asks the system about
 * the test executable, so it depends on how that executable is named.
 */
#include "startup/path_helpers.h"
#include "tests/platform/case_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using testing_support::PrintTo;

struct DirectoryCase {
  const char* path;
  const char* directory;
};

// GoogleTest finds this overload through the argument's type. Without it a failing case would be
// printed as the raw bytes of two pointers.
void PrintTo(const DirectoryCase& c, std::ostream* os) {
  testing_support::PrintPrintable(c.path, os);
}

class DirectoryPart : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryPart, EndsAtTheLastSeparator) {
  EXPECT_EQ(startup::DirectoryPart(GetParam().path), GetParam().directory) << GetParam().path;
}

// Only '/' separates: a colon or backslash is an ordinary character, so "/a:b/c:d" gives "/a:b/"
// and "a\b\c" gives nothing. The separator stays in the result, and a path without one has an
// empty directory part.
INSTANTIATE_TEST_SUITE_P(Table, DirectoryPart,
                         ::testing::Values(DirectoryCase{"/opt/velmora/velmora", "/opt/velmora/"},
                                           DirectoryCase{"/velmora", "/"},
                                           DirectoryCase{"velmora", ""}, DirectoryCase{"", ""},
                                           DirectoryCase{"/a:b/c:d", "/a:b/"},
                                           DirectoryCase{"C:VELMORA.EXE", ""},
                                           DirectoryCase{"/dir/", "/dir/"},
                                           DirectoryCase{"a\\b\\c", ""}));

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
  EXPECT_EQ(startup::JoinPath(GetParam().directory, GetParam().name), GetParam().joined);
}

// An empty directory also gets a separator, so joining "" and "QUOTE.FIL" names a file in the
// root, not in the current directory.
INSTANTIATE_TEST_SUITE_P(
    Table, JoinPath,
    ::testing::Values(JoinCase{"/opt/velmora", "QUOTE.FIL", "/opt/velmora/QUOTE.FIL"},
                      JoinCase{"/opt/velmora/", "QUOTE.FIL", "/opt/velmora/QUOTE.FIL"},
                      JoinCase{"/", "QUOTE.FIL", "/QUOTE.FIL"},
                      JoinCase{"", "QUOTE.FIL", "/QUOTE.FIL"},
                      JoinCase{"C:", "QUOTE.FIL", "C:/QUOTE.FIL"}));

TEST(ProgramPath, NamesThisRunningProgram) {
  const std::string path = startup::ProgramPath();
  // Stops the test here on an empty path, because front() below needs at least one character.
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path;
  const std::string directory = startup::ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  EXPECT_EQ(path.substr(0, directory.size()), directory);
  // What remains after the directory is the file name of the test executable; renaming that build
  // target means changing this literal.
  EXPECT_EQ(path.substr(directory.size()), "startup_tests");
}

}  // namespace
