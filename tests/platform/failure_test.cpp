/*
 * Pins down how an error becomes the words a user reads. One table turns a Failure and its Site
 * into the finished report text; the other turns an errno value and a path into a Failure with a
 * fixed message. Each table row runs as a test of its own. Two plain tests then cover what a row
 * cannot show: a result that depends on the directories present, and an errno without a row.
 */
#include "platform/failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/os_error.h"
#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kFrmQuoteModule{0x0002, "FRMQUOTE"};
constexpr platform::Module kNewFileModule{0x0003, "NEWFILE"};
constexpr platform::Module kConvertModule{0x0004, "CONVERT"};
constexpr platform::Module kAboutModule{0x0005, "ABOUT"};

namespace {

using testing_support::PrintTo;

using platform::Failure;
using platform::Module;
using platform::Site;

struct ReportCase {
  Module module;
  std::uint16_t address;
  const char* message;
  const char* report;
};

// GoogleTest finds this overload through the argument's namespace and shows the message for a row
// in place of the struct's raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os) {
  *os << c.message;
}

class Report : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Report, IsWrittenAsTheProgramAlwaysWroteIt) {
  const ReportCase& c = GetParam();
  // The whole string is compared, so line ends, padding and digits all count. The name is padded
  // to eight columns and the address is four upper-case hex digits: CONVERT with 0x0abc gives
  // "CONVERT  at address 0004:0ABC".
  EXPECT_EQ(platform::FormatReport(Failure(c.message, Site{c.module, c.address})), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Report,
    ::testing::Values(
        ReportCase{platform::kStartupModule, 0x0201, "File not found",
                   "\r\nFile not found in module STARTUP  at address 0001:0201\r\n"},
        ReportCase{kFrmQuoteModule, 0x00A0, "Disk full",
                   "\r\nDisk full in module FRMQUOTE at address 0002:00A0\r\n"},
        ReportCase{kNewFileModule, 0xFFFF, "Bad file name",
                   "\r\nBad file name in module NEWFILE  at address 0003:FFFF\r\n"},
        ReportCase{kConvertModule, 0x0abc, "Overflow",
                   "\r\nOverflow in module CONVERT  at address 0004:0ABC\r\n"},
        ReportCase{kAboutModule, 0, "Illegal function call",
                   "\r\nIllegal function call in module ABOUT    at address 0005:0000\r\n"}));

struct ErrnoCase {
  int error;
  const char* message;
};

void PrintTo(const ErrnoCase& c, std::ostream* os) {
  *os << "errno " << c.error;
}

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, GivesTheProgramsMessage) {
  testing_support::ScratchDirectory dir;
  const Site site{platform::kStartupModule, 0x7301};
  // The name "x" is never created but its directory exists, which is what makes ENOENT come out as
  // a missing file here.
  const Failure failure = platform::FailureForErrno(GetParam().error, dir / "x", site);
  EXPECT_STREQ(failure.what(), GetParam().message);
  EXPECT_EQ(failure.site().address, 0x7301);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoMapping,
    ::testing::Values(ErrnoCase{ENOENT, "File not found"},
                      ErrnoCase{EACCES, "Path/File access error"},
                      ErrnoCase{EPERM, "Path/File access error"},
                      ErrnoCase{EROFS, "Path/File access error"},
                      ErrnoCase{EISDIR, "Path/File access error"}, ErrnoCase{ENOSPC, "Disk full"},
                      ErrnoCase{EDQUOT, "Disk full"}, ErrnoCase{ENAMETOOLONG, "Bad file name"},
                      ErrnoCase{ENOTDIR, "Path not found"}, ErrnoCase{EIO, "Device I/O error"},
                      ErrnoCase{EMFILE, "Too many files"}));

// The errno is the same in both calls, so only a look at the path's directory can tell the two
// messages apart.
TEST(ErrnoMapping, ENOENTIsPathNotFoundWhenADirectoryOnTheWayIsMissing) {
  testing_support::ScratchDirectory dir;
  const Site site{platform::kStartupModule, 1};
  EXPECT_STREQ(platform::FailureForErrno(ENOENT, dir / "gone/x", site).what(), "Path not found");
  EXPECT_STREQ(platform::FailureForErrno(ENOENT, dir / "x", site).what(), "File not found");
}

TEST(ErrnoMapping, AnythingElseGetsAnHonestMessageOfItsOwn) {
  // EXDEV stands for the values without a row. The wording stays free: it must only be non-empty
  // and not claim a missing file.
  const Failure failure = platform::FailureForErrno(EXDEV, "x", Site{platform::kStartupModule, 1});
  EXPECT_STRNE(failure.what(), "");
  EXPECT_STRNE(failure.what(), "File not found");
}

}  // namespace
