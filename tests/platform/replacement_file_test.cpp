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
  for (const std::uint64_t reserved :
       {std::uint64_t{0}, std::uint64_t{10}, std::uint64_t{100000}, std::uint64_t{5000000}}) {
    ScratchDirectory dir;
    testing_support::WriteBytes(dir / "QUOTES.BIN", "an earlier, shorter file");
    platform::ReplacementFile file(dir / "QUOTES.BIN", kSite);
    file.Reserve(reserved);
    file.Write(contents);
    file.Commit();
    EXPECT_EQ(testing_support::ReadBytes(dir / "QUOTES.BIN"), contents) << reserved;
    EXPECT_EQ(testing_support::EntriesOf(dir.path()), (std::vector<std::string>{"QUOTES.BIN"}));
  }
}

}  // namespace
