/*
 * Covers matching and finding file names without regard to ASCII case. Wildcard patterns, equality
 * and listing order are checked on plain strings. The lookups run against real entries in a
 * scratch directory, and they need a file system that keeps two spellings of one name apart.
 * FindIgnoringCase gives the spelling on disk or nothing, PathForCreation always gives a usable
 * name, and a directory that cannot be read is a Failure.
 */
#include "platform/names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::PrintTo;

using testing_support::ScratchDirectory;

constexpr platform::Site kSite{platform::kStartupModule, 0x7401};

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, MatchWithoutRegardToCase) {
  EXPECT_EQ(platform::MatchesPattern(GetParam().name, GetParam().pattern), GetParam().matches)
      << GetParam().name << " against " << GetParam().pattern;
}

// A star may stand for nothing (".DAT") and must be able to stretch: in "A.DAT.DAT" it has to run
// past the first ".DAT" to reach the end. A question mark takes exactly one character. The dot is
// an ordinary character, so "*.*" refuses "noext".
INSTANTIATE_TEST_SUITE_P(
    Table, Patterns,
    ::testing::Values(
        PatternCase{"QUOTES.DAT", "*.DAT", true}, PatternCase{"quotes.dat", "*.DAT", true},
        PatternCase{"quotes.data", "*.DAT", false}, PatternCase{"quotes.bin", "*.DAT", false},
        PatternCase{".DAT", "*.DAT", true}, PatternCase{"A.DAT.DAT", "*.DAT", true},
        PatternCase{"ab", "a?", true}, PatternCase{"a", "a?", false},
        PatternCase{"abc", "a?", false}, PatternCase{"abc", "*", true}, PatternCase{"", "*", true},
        PatternCase{"x.fil", "*.*", true}, PatternCase{"noext", "*.*", false},
        PatternCase{"aXbXc", "a*b*c", true}, PatternCase{"aXbXd", "a*b*c", false},
        PatternCase{"QUOTE.FIL", "quote.fil", true}, PatternCase{"\xE9.DAT", "\xC9.DAT", false}));

TEST(Patterns, SeveralJoinedBySemicolons) {
  EXPECT_TRUE(platform::MatchesAnyPattern("a.bin", "*.BIN;*.DAT"));
  EXPECT_TRUE(platform::MatchesAnyPattern("a.dat", "*.BIN;*.DAT"));
  EXPECT_FALSE(platform::MatchesAnyPattern("a.txt", "*.BIN;*.DAT"));
  // A lone semicolon holds only empty patterns, and these match no name that has characters.
  EXPECT_FALSE(platform::MatchesAnyPattern("a.txt", ";"));
}

TEST(Names, CompareWithoutRegardToAsciiCaseOnly) {
  EXPECT_TRUE(platform::EqualIgnoringCase("Quote.fil", "QUOTE.FIL"));
  EXPECT_FALSE(platform::EqualIgnoringCase("QUOTE.FIL", "QUOTE.FI"));
  EXPECT_FALSE(platform::EqualIgnoringCase("\xE9", "\xC9"));  // not ASCII letters
  // These two (0x40 and 0x60) differ by the same bit as a capital and its small letter, so folding
  // by that bit alone would make them equal.
  EXPECT_FALSE(platform::EqualIgnoringCase("@", "`"));
}

TEST(Names, ListingOrderFoldsLettersAndKeepsOtherBytesByValue) {
  std::vector<std::string> names = {"b.dat", "_x", "A.DAT", "a.bin", "Z", "1", "a.dat", "\xE9"};
  // A.DAT and a.dat fold to the same text, so the order needs a tie-break by byte value; std::sort
  // is not stable and would otherwise promise nothing. The last name shows that bytes compare as
  // unsigned.
  std::sort(names.begin(), names.end(), platform::ListingOrderLess);
  // '_' (0x5F) sorts after the capitals 'A'..'Z' (0x41..0x5A).
  EXPECT_EQ(names,
            (std::vector<std::string>{"1", "a.bin", "A.DAT", "a.dat", "b.dat", "Z", "_x", "\xE9"}));
}

TEST(FindIgnoringCase, TheExactNameComesFirst) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "quote.fil", "1");
  testing_support::WriteBytes(dir / "QUOTE.FIL", "2");
  // Both spellings exist, so taking the first match in byte order would give QUOTE.FIL for both
  // calls.
  EXPECT_EQ(platform::FindIgnoringCase(dir / "quote.fil", kSite), dir / "quote.fil");
  EXPECT_EQ(platform::FindIgnoringCase(dir / "QUOTE.FIL", kSite), dir / "QUOTE.FIL");
}

TEST(FindIgnoringCase, OtherwiseTheFirstMatchingEntryInByteOrder) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "quote.fil", "1");
  testing_support::WriteBytes(dir / "Quote.Fil", "2");
  // 'Q' (0x51) comes before 'q' (0x71), so Quote.Fil wins although it was written second.
  EXPECT_EQ(platform::FindIgnoringCase(dir / "QUOTE.FIL", kSite), dir / "Quote.Fil");
}

TEST(FindIgnoringCase, EveryComponentOfTheName) {
  ScratchDirectory dir;
  ::mkdir((dir / "Sub").c_str(), 0755);
  testing_support::WriteBytes(dir / "Sub/Quotes.Dat", "1");
  EXPECT_EQ(platform::FindIgnoringCase(dir / "SUB/quotes.dat", kSite), dir / "Sub/Quotes.Dat");
  // The trailing slash survives while the directory's name takes its spelling on disk.
  EXPECT_EQ(platform::FindIgnoringCase(dir / "sub/", kSite), dir / "Sub/");
  EXPECT_EQ(platform::FindIgnoringCase(dir / "SUB/missing.dat", kSite), std::nullopt);
  EXPECT_EQ(platform::FindIgnoringCase(dir / "nosub/quotes.dat", kSite), std::nullopt);
}

TEST(PathForCreation, ReusesAMatchingEntryOrKeepsTheNewName) {
  ScratchDirectory dir;
  ::mkdir((dir / "Sub").c_str(), 0755);
  testing_support::WriteBytes(dir / "Quote.Out", "1");
  EXPECT_EQ(platform::PathForCreation(dir / "QUOTE.OUT", kSite), dir / "Quote.Out");
  EXPECT_EQ(platform::PathForCreation(dir / "new.out", kSite), dir / "new.out");
  // The existing directory takes its spelling on disk; the missing last part stays as it was asked
  // for.
  EXPECT_EQ(platform::PathForCreation(dir / "SUB/new.out", kSite), dir / "Sub/new.out");
}

TEST(FindIgnoringCase, ADirectoryThatCannotBeListedFailsInsteadOfHidingTheName) {
  ScratchDirectory dir;
  ::symlink("loop", (dir / "loop").c_str());
  try {
    // The link points to itself, so resolving it fails for every user, root included, where a mode
    // without read permission would not stop root.
    platform::FindIgnoringCase(dir / "loop/QUOTE.FIL", kSite);
    FAIL() << "a directory that cannot be listed passed for one without the name";
  } catch (const platform::Failure& failure) {
    EXPECT_STRNE(failure.what(), "File not found");
    EXPECT_STRNE(failure.what(), "Path not found");
    EXPECT_EQ(failure.site().address, 0x7401);
  }
}

}  // namespace
