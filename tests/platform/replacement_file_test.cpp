#include "platform/replacement_file.h"

#include <gtest/gtest.h>

#include <cstdint>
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

}  // namespace
