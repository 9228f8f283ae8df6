// The program at the system's limits, in its file-output mode: a file-size
// limit, a report written into a closed pipe, a program directory the user
// cannot write, a program path longer than the system gives, a title line of
// many megabytes, and a pointer file that names a file as if a directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "failure_report.h"
#include "program_directory.h"
#include "test_setup.h"
#include "tests/support/process_runner.h"

namespace reliability {
namespace {

std::string TextOf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines)
    text += line + "\r\n";
  return text;
}

// Standard error without the sanitizers' own warnings ("==123==WARNING: ...").
std::string WithoutSanitizerLines(const std::string& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 2, "==") != 0)
      kept.append(err, start, end - start);
    start = end;
  }
  return kept;
}

void ExpectReport(const ProcessResult& result, const std::string& message) {
  ASSERT_EQ(Describe(result), "exit 255") << result.err;
  const auto report =
      ParseFailureReport(SanitizerBuild() ? WithoutSanitizerLines(result.err) : result.err);
  ASSERT_TRUE(report.has_value()) << result.err;
  EXPECT_EQ(report->message, message);
  EXPECT_EQ(report->module, "STARTUP ");
}

// A quotation longer than the file-size limit: the write fails with EFBIG
// and the program ends with its report, not by SIGXFSZ, quote.out kept.
TEST(Limits, AQuoteOutPastTheFileSizeLimitEndsWithItsReport) {
  TempProgramDirectory dir(kProgram);
  const std::string long_quote(4000, 'q');
  dir.Write("QUOTE.FIL", "LONG.DAT\r\n");
  dir.Write("LONG.DAT", TextOf({"Long", long_quote}));
  dir.Write("quote.out", "earlier\r\n");
  const auto names = dir.Names();
  ProcessOptions options = dir.FileOutputRun();
  options.file_size_limit = 1024;
  const ProcessResult result = RunProcess(options);
  ExpectReport(result, "File too large");
  EXPECT_EQ(dir.Read("quote.out"), "earlier\r\n");
  EXPECT_EQ(dir.Names(), names);
}

// Standard error a pipe nobody reads any more: the report is lost, but the
// program still ends with its exit code, not by SIGPIPE.
TEST(Limits, AReportIntoAClosedPipeStillEndsWith255) {
  TempProgramDirectory dir(kProgram);
  dir.Write("QUOTE.FIL", "MISSING.DAT\r\n");  // and no DEFAULT.DAT: "File not found"
  ProcessOptions options = dir.FileOutputRun();
  options.stderr_reader_closed = true;
  EXPECT_EQ(Describe(RunProcess(options)), "exit 255");
}

// A program directory the user may not write, holding a quote.out the user
// may: with no room for a temporary file beside it, quote.out is rewritten
// where it stands. A quote.out the user may not write, or none at all, still
// fails.
TEST(Limits, AWritableQuoteOutInADirectoryTheUserCannotWriteIsRewrittenInPlace) {
  struct Case {
    const char* name;
    bool quote_out_exists;
    mode_t quote_out_mode;
    bool rewritten;
  };
  const Case cases[] = {
      {"writable quote.out", true, 0644, true},
      {"read-only quote.out", true, 0444, false},
      {"no quote.out", false, 0, false},
  };
  // Root writes every directory; the runs then go as an unprivileged user.
  const bool as_root = ::geteuid() == 0;
  const uid_t user = as_root ? 65534 : ::geteuid();
  const gid_t group = as_root ? 65534 : ::getegid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempProgramDirectory dir(kProgram);
    dir.Write("QUOTE.FIL", "SAYINGS.DAT\r\n");
    dir.Write("SAYINGS.DAT", TextOf({"Sayings", "Haste makes waste."}));
    if (c.quote_out_exists) {
      dir.Write("quote.out", "earlier\r\n");
      ASSERT_EQ(::chown(dir.File("quote.out").c_str(), user, group), 0);
      ASSERT_EQ(::chmod(dir.File("quote.out").c_str(), c.quote_out_mode), 0);
    }
    ASSERT_EQ(::chmod(dir.File(".").c_str(), 0555), 0);
    ProcessOptions options = dir.FileOutputRun();
    if (as_root) {
      options.user_id = user;
      options.group_id = group;
    }
    const ProcessResult result = RunProcess(options);
    ASSERT_EQ(::chmod(dir.File(".").c_str(), 0755), 0);
    if (c.rewritten) {
      EXPECT_EQ(Describe(result), "exit 0") << result.err;
      EXPECT_EQ(dir.Read("quote.out"), "Haste makes waste.\r\n");
      struct stat info {};
      ASSERT_EQ(::stat(dir.File("quote.out").c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.quote_out_mode);
      EXPECT_EQ(info.st_uid, user);
    } else {
      ExpectReport(result, "Path/File access error");
      EXPECT_EQ(dir.Exists("quote.out"), c.quote_out_exists);
      if (c.quote_out_exists) {
        EXPECT_EQ(dir.Read("quote.out"), "earlier\r\n");
      }
    }
  }
}

// A program path longer than the system can give: the program must not take
// the current directory for its own, but end with its report.
TEST(Limits, AProgramPathTooLongForTheSystemEndsWithItsReport) {
  TempProgramDirectory dir(kProgram);
  const std::string component(200, 'd');
  constexpr int kDepth = 24;  // 4,800 bytes below the directory
  const std::string descend = "i=0; while [ $i -lt " + std::to_string(kDepth) +
                              " ]; do mkdir -p \"$0\" && cd \"$0\" || exit 99; i=$((i+1)); done; ";
  // One directory at a time: no single path may be that long.
  ProcessOptions make;
  make.argv = {"/bin/bash", "-c", descend + "cp \"$1\" ./velmora", component, dir.program()};
  make.cwd = dir.path();
  ASSERT_EQ(Describe(RunProcess(make)), "exit 0");
  ProcessOptions options;
  options.argv = {"/bin/bash", "-c",
                  descend + "echo 'QUOTES.DAT' > QUOTE.FIL; exec env ./velmora /F", component};
  options.cwd = dir.path();
  const ProcessResult result = RunProcess(options);
  ExpectReport(result, "Bad file name");
  ProcessOptions check;
  check.argv = {"/bin/bash", "-c", descend + "test ! -e quote.out", component};
  check.cwd = dir.path();
  EXPECT_EQ(Describe(RunProcess(check)), "exit 0") << "quote.out landed in the current directory";
  // rm walks the tree one directory at a time as well.
  ASSERT_EQ(std::system(("rm -rf '" + dir.File(component) + "'").c_str()), 0);
}

// The file-output mode never shows the title, so it skips it as the count
// pass skips lines: a title of 64 MB costs no memory to speak of.
TEST(Limits, AHugeTitleIsNotHeldInMemory) {
  TempProgramDirectory dir(kProgram);
  dir.Write("QUOTE.FIL", "TITLED.DAT\r\n");
  auto peak_for_title = [&](std::size_t title_megabytes) {
    // Written a megabyte at a time: the test itself must not hold the title,
    // as the child starts out with the test's resident pages.
    {
      std::ofstream file(dir.File("TITLED.DAT"), std::ios::binary | std::ios::trunc);
      const std::string megabyte(1u << 20, 't');
      for (std::size_t i = 0; i < title_megabytes; ++i)
        file << megabyte;
      file << "\r\nBrevity is the soul of wit.\r\n";
    }
    const ProcessResult result = RunProcess(dir.FileOutputRun());
    EXPECT_EQ(Describe(result), "exit 0") << result.err;
    EXPECT_EQ(dir.Read("quote.out"), "Brevity is the soul of wit.\r\n");
    return result.max_resident_kb;
  };
  const long small = peak_for_title(0);
  const long huge = peak_for_title(64);
  std::printf("[ limits   ] peak memory: %ld KB for an empty title, %ld KB for 64 MB\n", small,
              huge);
  EXPECT_LT(huge - small, 16 * 1024);
}

}  // namespace
}  // namespace reliability
