// Injected faults: every call of a kind that a file-writing job makes is made
// to fail in turn (the first write, the second write, ...), with libfiu's POSIX
// preload and a counter on top of it. Each time the job must end with the
// right report and exit code 255, the file it was replacing must be byte for
// byte as before, and no temporary file may stay behind. Where a failing call
// may be survived (closing a file that was only read), the job may instead do
// its whole work. The sync of the directory comes after the rename: failing
// it gives the report with the new file in place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "binary_collection.h"
#include "failure_report.h"
#include "program_directory.h"
#include "test_setup.h"
#include "tests/support/process_runner.h"

namespace reliability {
namespace {

constexpr const char* kWrites =
    "posix/io/rw/write,posix/io/rw/writev,posix/io/rw/pwrite,posix/io/rw/pwritev";
constexpr const char* kReads =
    "posix/io/rw/read,posix/io/rw/readv,posix/io/rw/pread,posix/io/rw/preadv";
constexpr const char* kOpens = "posix/io/oc/open";
constexpr const char* kCloses = "posix/io/oc/close";
constexpr const char* kRenames = "posix/io/dir/rename";
constexpr const char* kListings = "posix/io/dir/opendir,posix/io/dir/readdir";
constexpr const char* kShortWrites = "posix/io/rw/write/reduce";
constexpr const char* kSyncs = "posix/io/sync/fsync,posix/io/sync/fdatasync";
// Naming the finished file and setting its mode: wrapped by the preload itself.
constexpr const char* kLinks = "linkat";
constexpr const char* kModeChanges = "fchmod";

// One file-writing job: what the directory holds before, how to run the job,
// which file it replaces and what that file holds after a success.
struct Job {
  std::string target;                       // the file the job replaces
  std::optional<std::string> old_contents;  // nullopt: the target does not exist yet
  std::function<void(const TempProgramDirectory&)> prepare;
  std::function<ProcessOptions(const TempProgramDirectory&)> command;
  std::set<std::string> good_results;  // what the target may hold after a success
};

std::vector<std::string> Maxims() {
  return {"Delphic maxims", "Know thyself.", "Nothing in excess.", "Know your opportunity."};
}

std::string TextCollection(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines)
    bytes += line + "\r\n";
  return bytes;
}

// Enough lines that the converter reads its source in several blocks and
// writes its output in several.
std::vector<std::string> LargeCollection() {
  std::vector<std::string> lines = {"A long collection"};
  for (int i = 1; i < 3000; ++i)
    lines.push_back("Proverb " + std::to_string(i) +
                    ": a stitch in time saves nine; well begun is half done; haste makes waste.");
  return lines;
}

Job QuoteOutJob() {
  Job job;
  job.target = "quote.out";
  job.old_contents = "Before the fault.\r\n";
  job.prepare = [](const TempProgramDirectory& dir) {
    dir.Write("QUOTE.FIL", "MAXIMS.DAT\r\n");
    dir.Write("MAXIMS.DAT", TextCollection(Maxims()));
    dir.Write("quote.out", "Before the fault.\r\n");
  };
  job.command = [](const TempProgramDirectory& dir) { return dir.FileOutputRun(); };
  for (std::size_t i = 1; i < Maxims().size(); ++i)
    job.good_results.insert(Maxims()[i] + "\r\n");
  return job;
}

// The same, with every name on disk in another case than the program spells
// it, so that each name is looked up by listing its directory.
Job QuoteOutMixedCaseJob() {
  Job job = QuoteOutJob();
  job.target = "Quote.Out";
  job.prepare = [](const TempProgramDirectory& dir) {
    dir.Write("quote.fil", "MAXIMS.DAT\r\n");
    dir.Write("maxims.dat", TextCollection(Maxims()));
    dir.Write("Quote.Out", "Before the fault.\r\n");
  };
  return job;
}

Job PointerFileJob() {
  Job job;
  job.target = "QUOTE.FIL";
  job.old_contents = "MAXIMS.DAT\r\n";
  job.prepare = [](const TempProgramDirectory& dir) {
    dir.Write("QUOTE.FIL", "MAXIMS.DAT\r\n");
    dir.Write("MAXIMS.DAT", TextCollection(Maxims()));
    dir.Write("OTHER.DAT", TextCollection(Maxims()));
  };
  job.command = [](const TempProgramDirectory& dir) {
    ProcessOptions options;
    options.argv = {kDriver, "pointer", dir.path(), "OTHER.DAT"};
    return options;
  };
  job.good_results = {"OTHER.DAT\r\n"};
  return job;
}

Job BinaryFileJob(bool earlier_file) {
  Job job;
  job.target = "LONG.BIN";
  const std::string earlier = BinaryCollection(Maxims());
  if (earlier_file)
    job.old_contents = earlier;
  job.prepare = [earlier_file, earlier](const TempProgramDirectory& dir) {
    dir.Write("LONG.DAT", TextCollection(LargeCollection()));
    if (earlier_file)
      dir.Write("LONG.BIN", earlier);
  };
  job.command = [](const TempProgramDirectory& dir) {
    ProcessOptions options;
    options.argv = {kDriver, "convert", dir.File("LONG.DAT"), dir.File("LONG.BIN")};
    return options;
  };
  job.good_results = {BinaryCollection(LargeCollection())};
  return job;
}

enum class Expect {
  Report,           // every step ends with the report
  ReportOrSuccess,  // a step may also be survived, with the whole work done
  Success,          // no step may fail the job (a short write is no error)
  // Every step ends with the report; the last, the directory's sync, comes
  // after the rename, so the new file already stands there.
  ReportLastAfterRename,
};

struct FaultPlan {
  std::string name;
  std::function<Job()> job;
  std::string points;
  int error;
  std::string message;  // the report a failing step must give
  Expect expect;
};

std::ostream& operator<<(std::ostream& out, const FaultPlan& plan) {
  return out << plan.name;
}

class FaultInjection : public ::testing::TestWithParam<FaultPlan> {
 protected:
  void SetUp() override {
    if (kFailNthCall.empty() || kFiuPosixPreload.empty()) {
      // CI installs libfiu, so there a missing one is a failure, not a skip.
      if (std::getenv("CI") != nullptr)
        FAIL() << "libfiu is not installed (apt-get install fiu-utils libfiu-dev)";
      GTEST_SKIP() << "libfiu is not installed (apt-get install fiu-utils libfiu-dev)";
    }
    char pattern[] = "/tmp/velmora-tally-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    tally_ = pattern;
  }
  void TearDown() override {
    if (!tally_.empty())
      std::remove(tally_.c_str());
  }

  ProcessResult RunStep(const Job& job, const TempProgramDirectory& dir, long nth) {
    ProcessOptions options = job.command(dir);
    Preload(options, {kFailNthCall, kFiuPosixPreload});
    options.env_set["VELMORA_FAULT_POINTS"] = GetParam().points;
    options.env_set["VELMORA_FAULT_NTH"] = std::to_string(nth);
    options.env_set["VELMORA_FAULT_ERRNO"] = std::to_string(GetParam().error);
    options.env_set["VELMORA_FAULT_TALLY"] = tally_;
    options.env_set["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    if (GetParam().points == std::string(kModeChanges)) {
      // A file of the user's own is replaced by one made with its mode, which
      // is set again only where the umask took bits away: so it does here.
      options.umask = 077;
    }
    return RunProcess(options);
  }

  long Tally() const {
    return std::strtol(testing_support::ReadBytes(tally_).c_str(), nullptr, 10);
  }

  std::string tally_;
};

TEST_P(FaultInjection, EveryStepEndsWithItsReportAndLeavesTheOldFileWhole) {
  const FaultPlan& plan = GetParam();
  const Job job = plan.job();

  // A clean run under the same preloads: it must do the job, and it tells how
  // many calls there are to fail.
  long steps = 0;
  {
    TempProgramDirectory dir(kPreloadableProgram);
    job.prepare(dir);
    ProcessResult clean = RunStep(job, dir, 0);
    ASSERT_EQ(Describe(clean), "exit 0") << clean.err;
    ASSERT_EQ(job.good_results.count(dir.Read(job.target)), 1u);
    steps = Tally();
  }
  ASSERT_GT(steps, 0) << "the job never reached " << plan.points;

  long failed = 0;
  long tried = 0;
  for (long nth = 1; nth <= steps; ++nth) {
    ++tried;
    SCOPED_TRACE("failing call " + std::to_string(nth) + " of " + std::to_string(steps));
    TempProgramDirectory dir(kPreloadableProgram);
    job.prepare(dir);
    const std::set<std::string> names_before = dir.Names();
    std::map<std::string, std::string> others_before = dir.Contents();
    others_before.erase(job.target);
    ProcessResult result = RunStep(job, dir, nth);
    // Whatever happened, no byte went into a file the job was not replacing.
    std::map<std::string, std::string> others_after = dir.Contents();
    others_after.erase(job.target);
    for (const auto& [name, bytes] : others_before)
      EXPECT_TRUE(others_after.count(name) == 1 && others_after[name] == bytes)
          << name << ", which the job was not replacing, changed";
    if (result.exit_code == 255) {
      ++failed;
      EXPECT_NE(plan.expect, Expect::Success) << "failed on a call it must survive: " << result.err;
      auto report = ParseFailureReport(result.err);
      ASSERT_TRUE(report.has_value()) << "not a failure report: " << result.err;
      EXPECT_EQ(report->message, plan.message);
      if (plan.expect == Expect::ReportLastAfterRename && nth == steps) {
        EXPECT_EQ(job.good_results.count(dir.Read(job.target)), 1u)
            << "the new file is not in place after the rename";
        std::set<std::string> names_after = names_before;
        names_after.insert(job.target);
        EXPECT_EQ(dir.Names(), names_after) << "a file was left behind or lost";
      } else {
        EXPECT_EQ(dir.Names(), names_before) << "a file was left behind or lost";
        if (job.old_contents) {
          EXPECT_EQ(dir.Read(job.target), *job.old_contents) << "the old file was damaged";
        } else {
          EXPECT_FALSE(dir.Exists(job.target)) << "a half-written file was left";
        }
      }
    } else {
      ASSERT_EQ(Describe(result), "exit 0") << result.err;
      EXPECT_TRUE(plan.expect == Expect::ReportOrSuccess || plan.expect == Expect::Success)
          << "a failed call was reported as success";
      EXPECT_EQ(job.good_results.count(dir.Read(job.target)), 1u) << "success with wrong contents";
      std::set<std::string> names_after = names_before;
      names_after.insert(job.target);
      EXPECT_EQ(dir.Names(), names_after);
    }
    if (HasFatalFailure() || HasNonfatalFailure())
      break;
  }
  // Every step that reaches this line was handled: the report with the old
  // file whole, or the whole work done.
  std::printf("[ faults   ] %s: %ld faults injected, %ld ended with the report, %ld completed%s\n",
              plan.name.c_str(), tried, failed, tried - failed,
              HasFailure() ? " -- NOT SURVIVED" : "");
}

std::vector<FaultPlan> Plans() {
  enum Kind { Write = 1, Open = 2, Read = 4, Sync = 8 };
  struct JobKinds {
    std::string name;
    std::function<Job()> job;
    int kinds;
  };
  const std::vector<JobKinds> jobs = {
      // quote.out is not synced; the files that hold the user's choice or
      // data are.
      {"QuoteOut", QuoteOutJob, Write | Open | Read},
      {"QuoteOutMixedCase", QuoteOutMixedCaseJob, Write | Open | Read},
      // The pointer file is written without reading anything first.
      {"PointerFile", PointerFileJob, Write | Open | Sync},
      {"BinaryFileOverEarlierOne", [] { return BinaryFileJob(true); }, Write | Open | Read | Sync},
      {"NewBinaryFile", [] { return BinaryFileJob(false); }, Write | Open | Read | Sync},
  };
  std::vector<FaultPlan> plans;
  for (const auto& [name, job, kinds] : jobs) {
    if (kinds & Write) {
      plans.push_back({name + "_WriteDiskFull", job, kWrites, ENOSPC, "Disk full", Expect::Report});
      plans.push_back(
          {name + "_WriteIoError", job, kWrites, EIO, "Device I/O error", Expect::Report});
      plans.push_back({name + "_ShortWrite", job, kShortWrites, 0, "", Expect::Success});
      plans.push_back(
          {name + "_RenameIoError", job, kRenames, EIO, "Device I/O error", Expect::Report});
      plans.push_back(
          {name + "_CloseIoError", job, kCloses, EIO, "Device I/O error", Expect::ReportOrSuccess});
      plans.push_back({name + "_LinkDiskFull", job, kLinks, ENOSPC, "Disk full", Expect::Report});
      plans.push_back(
          {name + "_LinkIoError", job, kLinks, EIO, "Device I/O error", Expect::Report});
      plans.push_back({name + "_ModeChangeIoError", job, kModeChanges, EIO, "Device I/O error",
                       Expect::Report});
    }
    if (kinds & Open)
      plans.push_back({name + "_OpenAccessDenied", job, kOpens, EACCES, "Path/File access error",
                       Expect::Report});
    if (kinds & Read)
      plans.push_back(
          {name + "_ReadIoError", job, kReads, EIO, "Device I/O error", Expect::Report});
    if (kinds & Sync) {
      plans.push_back({name + "_SyncDiskFull", job, kSyncs, ENOSPC, "Disk full",
                       Expect::ReportLastAfterRename});
      plans.push_back({name + "_SyncIoError", job, kSyncs, EIO, "Device I/O error",
                       Expect::ReportLastAfterRename});
    }
  }
  return plans;
}

// A directory that cannot be read while a name is looked up without regard to
// case must not pass for a directory without that name (which would write
// "No Quote File!" into quote.out and end with exit code 0).
std::vector<FaultPlan> ListingPlans() {
  return {
      {"QuoteOutMixedCase_ListingIoError", QuoteOutMixedCaseJob, kListings, EIO, "Device I/O error",
       Expect::Report},
      {"QuoteOutMixedCase_ListingAccessDenied", QuoteOutMixedCaseJob, kListings, EACCES,
       "Path/File access error", Expect::Report},
  };
}

// A replaced quote.out of the user's own keeps its mode, and is given it by a
// change of mode only where the umask took bits from the new file: the change
// counted by the preload alone (libfiu's own preload hands O_TMPFILE no mode).
TEST(ModeOfAReplacedFile, IsChangedOnlyWhereTheUmaskTookBitsAway) {
  if (kFailNthCall.empty())
    GTEST_SKIP() << "libfiu is not installed (apt-get install fiu-utils libfiu-dev)";
  char pattern[] = "/tmp/velmora-tally-XXXXXX";
  const int fd = mkstemp(pattern);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string tally = pattern;
  struct Case {
    int umask;
    mode_t mode;
    long changes;
  };
  for (const Case c :
       {Case{022, 0644, 0}, Case{077, 0644, 1}, Case{022, 0666, 1}, Case{0, 0600, 0}}) {
    SCOPED_TRACE("umask " + std::to_string(c.umask) + ", quote.out mode " + std::to_string(c.mode));
    const Job job = QuoteOutJob();
    TempProgramDirectory dir(kPreloadableProgram);
    job.prepare(dir);
    ASSERT_EQ(::chmod(dir.File(job.target).c_str(), c.mode), 0);
    testing_support::ProcessOptions options = job.command(dir);
    Preload(options, {kFailNthCall});
    options.env_set["VELMORA_FAULT_POINTS"] = kModeChanges;
    options.env_set["VELMORA_FAULT_NTH"] = "0";
    options.env_set["VELMORA_FAULT_TALLY"] = tally;
    options.env_set["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    options.umask = c.umask;
    const ProcessResult result = RunProcess(options);
    ASSERT_EQ(Describe(result), "exit 0") << result.err;
    EXPECT_EQ(job.good_results.count(dir.Read(job.target)), 1u);
    struct stat info;
    ASSERT_EQ(::stat(dir.File(job.target).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(std::strtol(testing_support::ReadBytes(tally).c_str(), nullptr, 10), c.changes);
  }
  std::remove(tally.c_str());
}

INSTANTIATE_TEST_SUITE_P(Jobs, FaultInjection, ::testing::ValuesIn(Plans()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Listing, FaultInjection, ::testing::ValuesIn(ListingPlans()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace reliability
