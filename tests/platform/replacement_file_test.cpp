#include "platform/replacement_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/platform/scratch_directory.h"

namespace {

using testing_support::ScratchDirectory;

constexpr platform::Site kSite{platform::kStartupModule, 0x7201};

// Room set aside is only a hint: whatever was asked for, the file holds
// exactly what was written, and nothing else is left in the directory.
TEST(ReplacementFileReserve, TheFileHoldsExactlyWhatWasWritten) {
  const std::string contents(100000, 'q');
  for (const platform::Durability durability :
       {platform::Durability::Synced, platform::Durability::Unsynced}) {
    for (const std::uint64_t reserved :
         {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{100000}, std::uint64_t{5000000}}) {
      ScratchDirectory dir;
      testing_support::WriteBytes(dir / "QUOTES.BIN", "an earlier, shorter file");
      platform::ReplacementFile file(dir / "QUOTES.BIN", kSite, durability);
      file.Reserve(reserved);
      file.Write(contents);
      file.Commit();
      EXPECT_EQ(testing_support::ReadBytes(dir / "QUOTES.BIN"), contents) << reserved;
      EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"QUOTES.BIN"}));
    }
  }
}

// A directory is synced where it is, the current one when it is named by
// nothing; a missing one is reported as the program reports any path.
TEST(SyncDirectory, SyncsADirectoryAndReportsAMissingOne) {
  ScratchDirectory dir;
  EXPECT_NO_THROW(platform::SyncDirectory(dir.path(), kSite));
  EXPECT_NO_THROW(platform::SyncDirectory(dir.path() + "/", kSite));
  EXPECT_NO_THROW(platform::SyncDirectory("", kSite));
  try {
    platform::SyncDirectory(dir / "missing/", kSite);
    FAIL() << "a missing directory was synced";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path not found");
  }
  try {
    testing_support::WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
    platform::SyncDirectory(dir / "QUOTE.FIL", kSite);
    FAIL() << "a file was synced as a directory";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Path not found");
  }
}

// By default an existing entry that matches without regard to case is the
// one replaced; with the exact name the file is written as named and the
// other spelling stays as it was.
TEST(ReplacementFileRules, TheExactNameLeavesAnotherSpellingAlone) {
  for (const bool exact : {false, true}) {
    ScratchDirectory dir;
    testing_support::WriteBytes(dir / "REPORT", "someone else's");
    platform::ReplacementFile file(dir / "report", kSite, platform::Durability::Synced,
                                   {.exact_name = exact});
    file.Write("new");
    file.Commit();
    if (exact) {
      EXPECT_EQ(testing_support::ReadBytes(dir / "REPORT"), "someone else's");
      EXPECT_EQ(testing_support::ReadBytes(dir / "report"), "new");
      EXPECT_EQ(testing_support::EntriesOf(dir.path()),
                (std::vector<std::string>{"REPORT", "report"}));
    } else {
      EXPECT_EQ(testing_support::ReadBytes(dir / "REPORT"), "new");
      EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"REPORT"}));
    }
  }
}

// Where the directory takes no new file but the target may be written, the
// target is rewritten where it stands only when the rules allow it; refused,
// it fails as the directory's refusal and stays as it was. Root writes every
// directory, so a child does the writing as nobody.
TEST(ReplacementFileRules, RewritingInPlaceOnlyWhereAllowed) {
  const bool as_root = ::geteuid() == 0;
  for (const bool allowed : {true, false}) {
    SCOPED_TRACE(allowed);
    ScratchDirectory dir;
    const std::string target = dir / "quote.out";
    testing_support::WriteBytes(target, "an earlier, longer line\r\n");
    if (as_root) {
      ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (as_root &&
          (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        ::_exit(10);
      }
      try {
        platform::ReplacementFile file(target, kSite, platform::Durability::Synced,
                                       {.rewrite_in_place = allowed});
        file.Write("new\r\n");
        file.Commit();
        ::_exit(0);
      } catch (const platform::Failure& failure) {
        ::_exit(std::strcmp(failure.what(), platform::msg::kAccessError) == 0 ? 3 : 4);
      }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), allowed ? 0 : 3);
    EXPECT_EQ(testing_support::ReadBytes(target),
              allowed ? "new\r\n" : "an earlier, longer line\r\n");
    EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"quote.out"}));
  }
}

}  // namespace
