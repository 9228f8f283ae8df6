/*
 * Checks which directory entries ListFiles and FirstListedFile report, and in what order. Regular
 * files and links leading to one count; folders, pipes, other links and names starting with a dot
 * do not, and letter case is disregarded. A missing directory makes ListFiles throw, while
 * FirstListedFile just finds nothing.
 */
#include "platform/directory_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/platform/scratch_directory.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kNewFileModule{0x0003, "NEWFILE"};

namespace {

using platform::Failure;
using platform::Module;
using platform::Site;
using testing_support::ScratchDirectory;
using Names = std::vector<std::string>;

constexpr Site kSite{kNewFileModule, 0x7201};

// A directory with every kind of entry a listing must tell apart.
class Listing : public ::testing::Test {
 protected:
  // Link targets are relative and so resolve inside the scratch directory; nothing named "missing"
  // is created, which leaves dangling.dat without a target.
  void SetUp() override {
    for (const char* name : {"b.dat", "A.DAT", "c.BIN", "notes.txt", ".hidden.dat", "_u.dat"}) {
      testing_support::WriteBytes(dir_ / name, "x");
    }
    ::mkdir((dir_ / "folder.dat").c_str(), 0755);
    ::mkfifo((dir_ / "pipe.dat").c_str(), 0644);
    ::symlink("b.dat", (dir_ / "link.dat").c_str());
    ::symlink("folder.dat", (dir_ / "dirlink.dat").c_str());
    ::symlink("missing", (dir_ / "dangling.dat").c_str());
  }
  ScratchDirectory dir_;
};

TEST_F(Listing, RegularFilesMatchingThePatternsInOrder) {
  // The names form one sorted list, not one per pattern: c.BIN stands among the .DAT files.
  // "_u.dat" comes last because the underscore sorts after capital letters; compared in lower case
  // it would come first.
  EXPECT_EQ(platform::ListFiles(dir_.path(), "*.BIN;*.DAT", kSite),
            (Names{"A.DAT", "b.dat", "c.BIN", "link.dat", "_u.dat"}));
  EXPECT_EQ(platform::ListFiles(dir_.path(), "*.txt", kSite), (Names{"notes.txt"}));
  EXPECT_EQ(platform::ListFiles(dir_.path(), "*.none", kSite), Names{});
}

TEST_F(Listing, TheTrailingSeparatorIsOptional) {
  std::string without_slash = dir_.path();
  // Relies on path() ending with the separator.
  without_slash.pop_back();
  EXPECT_EQ(platform::ListFiles(without_slash, "*.bin", kSite), (Names{"c.BIN"}));
}

TEST_F(Listing, AMissingDirectoryIsPathNotFoundAtTheGivenSite) {
  try {
    platform::ListFiles(dir_ / "nowhere", "*", kSite);
    FAIL() << "listed a missing directory";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path not found");
    EXPECT_EQ(failure.site().module, kNewFileModule);
    EXPECT_EQ(failure.site().address, 0x7201);
  }
}

TEST_F(Listing, FirstListedFileFindsAPlainFileByNameWithoutRegardToCase) {
  // The answer is the name as stored on disk, not as it was asked for.
  EXPECT_EQ(platform::FirstListedFile(dir_ / "B.DAT", kSite), "b.dat");
  EXPECT_EQ(platform::FirstListedFile(dir_ / "link.dat", kSite), "link.dat");
  for (const char* not_a_file :
       {"folder.dat", "pipe.dat", "dirlink.dat", "dangling.dat", ".hidden.dat", "none.dat"}) {
    EXPECT_EQ(platform::FirstListedFile(dir_ / not_a_file, kSite), std::nullopt) << not_a_file;
  }
  EXPECT_EQ(platform::FirstListedFile(dir_ / "nowhere/b.dat", kSite), std::nullopt);
}

TEST_F(Listing, FirstListedFileOfADirectoryIsItsFirstFile) {
  // The path ends with a slash and names no file, so the first file in listing order is the
  // answer.
  EXPECT_EQ(platform::FirstListedFile(dir_.path(), kSite), "A.DAT");
  ScratchDirectory empty;
  ::mkdir((empty / "only-a-folder").c_str(), 0755);
  EXPECT_EQ(platform::FirstListedFile(empty.path(), kSite), std::nullopt);
}

}  // namespace
