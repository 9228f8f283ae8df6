// The file-output mode as a user meets it: the real program copied into a
// program directory of its own, started from another current directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ios>
#include <map>
#include <string>
#include <vector>

#include "platform/names.h"
#include "tests/e2e/fileoutput/program_run.h"
#include "tests/platform/case_names.h"

namespace {

using testing_support::PrintTo;

using testing_support::CrLfLines;
using testing_support::ProgramDirectory;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

const std::string kNoQuoteFile =
    "No Quote File! Choose 'File' then 'New Quote File' to continue.\r\n";
// The title line and a single quotation. With one quotation to pick from, the random choice has
// one outcome and quote.out can be compared byte for byte.
const std::string kDefault = CrLfLines({"Default Collection", "the default quotation"});

// The arguments go to the program as separate argv entries, so {"/", "F"} is two words and {"
// /f"} is one word that starts with blanks.
struct SwitchCase {
  const char* name;
  std::vector<std::string> arguments;
  bool file_output;
};

class Switches : public ::testing::TestWithParam<SwitchCase> {};

// A collection and a pointer file are in place for each case, so that the run mode alone decides
// whether quote.out appears. Without them a missing quote.out would prove nothing about the
// switch.
TEST_P(Switches, ChooseTheRunMode) {
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  const auto result = dir.Run(GetParam().arguments);
  // Checked before the exit code, because Run sets a deadline of 30 seconds and a program stopped
  // from outside has no exit code of its own to judge.
  ASSERT_TRUE(result.exited) << "the program did not end by itself";
  if (GetParam().file_output) {
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(dir / "quote.out"), "the default quotation\r\n");
  } else {
    // The windowed mode, here without a terminal, never writes quote.out.
    EXPECT_NE(result.exit_code, 0);
    EXPECT_FALSE(testing_support::Exists(dir / "quote.out"));
  }
}

// The rows draw the edge of the rule: after leading blanks, but not a tab, the command line must
// start with '/' and directly 'F' or 'f'. What follows does not matter, so "/Fxyz" counts, while
// "/" and "F" as two arguments do not.
INSTANTIATE_TEST_SUITE_P(Table, Switches,
                         ::testing::Values(SwitchCase{"Capital", {"/F"}, true},
                                           SwitchCase{"Small", {"/f"}, true},
                                           SwitchCase{"LeadingBlanks", {"  /f"}, true},
                                           SwitchCase{"FollowedByLetters", {"/Fxyz"}, true},
                                           SwitchCase{"FollowedByArguments", {"/F", "more"}, true},
                                           SwitchCase{"MinusSign", {"-F"}, false},
                                           SwitchCase{"BlankBetween", {"/", "F"}, false},
                                           SwitchCase{"LetterAlone", {"F"}, false},
                                           SwitchCase{"TabBefore", {"\t/F"}, false},
                                           SwitchCase{"EmptyCommandLine", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program directory laid out before the run, and what the run leaves.
struct LookupCase {
  const char* name;
  // File names to their bytes, written before the run. The names also make up most of the
  // directory listing expected afterwards, so they are kept in the letters they have on disk.
  std::map<std::string, std::string> files;
  // Zero also tells the test to expect a quote.out in the directory, even if the case did not
  // plant one.
  int exit_code;
  std::string standard_error;
  // When this is empty and the exit code is not 0, the contents are not compared and the directory
  // listing shows that no quote.out was made.
  std::string quote_out;  // the whole quote.out after the run
};

class FileOutput : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FileOutput, WritesQuoteOutBesideTheProgram) {
  const LookupCase& c = GetParam();
  ProgramDirectory dir;
  for (const auto& [name, bytes] : c.files) {
    WriteBytes(dir / name, bytes);
  }
  const auto result = dir.Run({"/F"});
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, c.exit_code);
  EXPECT_EQ(result.err, c.standard_error);
  // Whatever the case of quote.out's name on disk, it is the one file.
  std::vector<std::string> expected_entries{"velmora"};
  // The listing must match exactly, so a temporary file left behind by the program fails the case
  // as surely as a missing one.
  for (const auto& [name, bytes] : c.files) {
    expected_entries.push_back(name);
  }
  bool had_quote_out = false;
  for (const auto& [name, bytes] : c.files) {
    had_quote_out = had_quote_out || platform::EqualIgnoringCase(name, "quote.out");
  }
  // A run that succeeds adds quote.out only where no spelling of it existed. With "Quote.Out"
  // planted nothing is added, so a second file beside it would fail; after exit 255 nothing is
  // added either, as in TitleOnlyCollection.
  if (!had_quote_out && c.exit_code == 0) {
    expected_entries.push_back("quote.out");
  }
  // Byte order puts capitals before small letters: DEFAULT.DAT, QUOTE.FIL, quote.out, velmora.
  std::sort(expected_entries.begin(), expected_entries.end());
  EXPECT_EQ(testing_support::EntriesOf(dir.path()), expected_entries);
  // ReadBytes needs the name as it stands on disk. Where the case planted "Quote.Out", the loop
  // finds that spelling in the list and the new text is read from there.
  std::string quote_out_name = "quote.out";
  for (const auto& entry : expected_entries) {
    if (platform::EqualIgnoringCase(entry, "quote.out")) {
      quote_out_name = entry;
    }
  }
  // For a failed run with an earlier quote.out, this checks that the old text survived. A failed
  // run that had none leaves no file to read.
  if (!c.quote_out.empty() || c.exit_code == 0) {
    EXPECT_EQ(ReadBytes(dir / quote_out_name), c.quote_out);
  }
  // Run starts the program from another, empty directory, so a file name used without the program
  // directory in front would leave its trace here.
  EXPECT_TRUE(dir.LeftInCurrentDirectory().empty());
}

// Its quotation differs from the one in kDefault, so the text in quote.out tells which collection
// was read.
const std::string kOther = CrLfLines({"Other Collection", "the other quotation"});
const std::string kFailureFileNotFound =
    "\r\nFile not found in module STARTUP  at address 0001:0201\r\n";

// The rows follow the search step by step. Without a pointer file the notice is written, even if
// DEFAULT.DAT is there. With one, its first line names the collection in any letter case; if that
// file is missing, DEFAULT.DAT stands in, and if that is missing too the run fails. A named file
// that exists but is neither kind of collection gives an empty line and exit 0, not the fallback.
INSTANTIATE_TEST_SUITE_P(
    Table, FileOutput,
    ::testing::Values(
        LookupCase{"NoPointerFile", {{"DEFAULT.DAT", kDefault}}, 0, "", kNoQuoteFile},
        LookupCase{"NoPointerFileNorDefault", {}, 0, "", kNoQuoteFile},
        LookupCase{
            "NamedCollection",
            {{"DEFAULT.DAT", kDefault}, {"OTHER.DAT", kOther}, {"QUOTE.FIL", "OTHER.DAT\r\n"}},
            0,
            "",
            "the other quotation\r\n"},
        LookupCase{
            "LowerCaseCollectionName",
            {{"DEFAULT.DAT", kDefault}, {"OTHER.DAT", kOther}, {"QUOTE.FIL", "other.dat\r\n"}},
            0,
            "",
            "the other quotation\r\n"},
        LookupCase{
            "PointerFileInOtherLetters",
            {{"DEFAULT.DAT", kDefault}, {"OTHER.DAT", kOther}, {"quote.fil", "OTHER.DAT\r\n"}},
            0,
            "",
            "the other quotation\r\n"},
        LookupCase{"PointerFileWithSeveralLines",
                   {{"DEFAULT.DAT", kDefault},
                    {"OTHER.DAT", kOther},
                    {"QUOTE.FIL", "OTHER.DAT\r\nDEFAULT.DAT\r\nmore\r\n"}},
                   0,
                   "",
                   "the other quotation\r\n"},
        LookupCase{
            "NameOfNeitherKind",
            {{"DEFAULT.DAT", kDefault}, {"NOTES.TXT", kOther}, {"QUOTE.FIL", "NOTES.TXT\r\n"}},
            0,
            "",
            "\r\n"},
        LookupCase{"MissingCollectionFallsBackToDefault",
                   {{"DEFAULT.DAT", kDefault}, {"QUOTE.FIL", "GONE.DAT\r\n"}},
                   0,
                   "",
                   "the default quotation\r\n"},
        LookupCase{"MissingCollectionAndDefault",
                   {{"QUOTE.FIL", "GONE.DAT\r\n"}, {"quote.out", "earlier\r\n"}},
                   255,
                   kFailureFileNotFound,
                   "earlier\r\n"},
        LookupCase{"EmptyPointerFile",
                   {{"DEFAULT.DAT", kDefault}, {"QUOTE.FIL", ""}, {"quote.out", "earlier\r\n"}},
                   255,
                   "\r\nInput past end of file in module STARTUP  at address 0001:0102\r\n",
                   "earlier\r\n"},
        LookupCase{"TitleOnlyCollection",
                   {{"DEFAULT.DAT", "Only a title\r\n"}, {"QUOTE.FIL", "DEFAULT.DAT\r\n"}},
                   255,
                   "\r\nInput past end of file in module STARTUP  at address 0001:0203\r\n",
                   ""},
        LookupCase{"QuoteOutInOtherLettersIsReplaced",
                   {{"DEFAULT.DAT", kDefault},
                    {"QUOTE.FIL", "DEFAULT.DAT\r\n"},
                    {"Quote.Out", "a much longer earlier quotation\r\n"}},
                   0,
                   "",
                   "the default quotation\r\n"},
        LookupCase{"TheTitleIsWrittenNowhere",
                   {{"DEFAULT.DAT", "TITLE\r\nquote\r\n"}, {"QUOTE.FIL", "default.dat\r\n"}},
                   0,
                   "",
                   "quote\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileOutputMode, ReadsABinaryCollection) {
  ProgramDirectory dir;
  // "T", "ab" scrambled from the start value 90, behind the header and index.
  std::string bytes = "Quote Binary File 1.20";
  const unsigned char rest[] = {2, 0, 37, 0, 0, 0, 1, 0, 38, 0, 0, 0, 2, 0, 0xAE, 0xBB, 0xC3};
  // The length is passed because the bytes contain zeros: read as a C string, the array would end
  // after its first byte.
  bytes.append(reinterpret_cast<const char*>(rest), sizeof rest);
  WriteBytes(dir / "Q.BIN", bytes);
  // Small letters here against "Q.BIN" on disk, so the lookup that ignores case is covered for
  // binary collections as well.
  WriteBytes(dir / "QUOTE.FIL", "q.bin\r\n");
  const auto result = dir.Run({"/F"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(dir / "quote.out"), "ab\r\n");
}

// Only the file loses its write permission, not the directory around it. The program has to
// respect the mode of the old file even though it could put a new one in its place.
TEST(FileOutputMode, AReadOnlyQuoteOutFailsAndStaysAsItWas) {
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  WriteBytes(dir / "quote.out", "earlier\r\n");
  ::chmod((dir / "quote.out").c_str(), 0444);
  const auto result = dir.Run({"/F"});
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.err, "\r\nPath/File access error in module STARTUP  at address 0001:0011\r\n");
  EXPECT_EQ(ReadBytes(dir / "quote.out"), "earlier\r\n");
  // The failed run must also leave no half-written file beside the old one.
  EXPECT_EQ(testing_support::EntriesOf(dir.path()),
            (std::vector<std::string>{"DEFAULT.DAT", "QUOTE.FIL", "quote.out", "velmora"}));
}

// Starts the real program 300 times, since the choice is made once in each run. The whole content
// of quote.out is the key of the count, so a wrong line ending or a stray line shows up as an
// additional key.
TEST(FileOutputMode, EveryRunPicksAfreshFromTheClock) {
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", CrLfLines({"Title", "one", "two", "three"}));
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  std::map<std::string, int> counts;
  constexpr int kRuns = 300;
  for (int i = 0; i < kRuns; ++i) {
    const auto result = dir.Run({"/F"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ++counts[ReadBytes(dir / "quote.out")];
  }
  // This has to come before the loop below, where counts[quote] would add a missing quotation with
  // a count of 0. Two keys mean that a quotation never came up, four that something else was
  // written.
  ASSERT_EQ(counts.size(), 3u) << "the title or a stray line was written";
  for (const char* quote : {"one\r\n", "two\r\n", "three\r\n"}) {
    // 100 expected of each; six standard deviations (8.2 each) either side.
    EXPECT_NEAR(counts[quote], kRuns / 3, 50) << quote;
  }
}

TEST(FileOutputMode, AProgramDirectoryWithBlanksAndAColonInItsName) {
  // A colon is an ordinary character here, not a drive.
  ProgramDirectory dir("My Quotes:2");
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  const auto result = dir.Run({"/F"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(dir / "quote.out"), "the default quotation\r\n");
}

TEST(FileOutputMode, StartedThroughALinkUsesTheDirectoryOfTheProgramItself) {
  // The installed layout: bin/velmora links to lib/velmora/velmora.
  testing_support::ScratchDirectory bin;
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  ASSERT_EQ(::symlink(dir.program().c_str(), (bin / "velmora").c_str()), 0);
  // The link becomes argv[0] in place of the program's own path. The collections lie only beside
  // the real file, so a program that took the directory from the name it was started by would not
  // find them.
  const auto result = dir.Run({"/F"}, bin / "velmora");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReadBytes(dir / "quote.out"), "the default quotation\r\n");
  // Nothing may be written beside the link either.
  EXPECT_EQ(testing_support::EntriesOf(bin.path()), std::vector<std::string>{"velmora"});
}

TEST(FileOutputMode, ABinaryCollectionWithATitleOnlyFails) {
  ProgramDirectory dir;
  std::string bytes = "Quote Binary File 1.20";
  const unsigned char rest[] = {1, 0, 31, 0, 0, 0, 1, 0, 0xAE};
  bytes.append(reinterpret_cast<const char*>(rest), sizeof rest);
  WriteBytes(dir / "Q.BIN", bytes);
  WriteBytes(dir / "QUOTE.FIL", "Q.BIN\r\n");
  const auto result = dir.Run({"/F"});
  EXPECT_EQ(result.exit_code, 255);
  // The same failure as for a text collection with only a title, but at address 0001:0306 instead
  // of 0001:0203, so the check also tells which of the two readers reported it.
  EXPECT_EQ(result.err, "\r\nInput past end of file in module STARTUP  at address 0001:0306\r\n");
  EXPECT_FALSE(testing_support::Exists(dir / "quote.out"));
}

// A quote.out planted by someone else in a shared program directory must not
// hand its set-user-ID bit, or its world-writable mode, to the file that the
// program writes in its place: run by root, that would be a root-owned
// program anyone could run or change.
struct PlantedQuoteOut {
  const char* name;
  // For a link this is the mode of the program it points to, otherwise that of the planted
  // quote.out itself.
  mode_t planted_mode;
  bool planted_as_link;  // a link to a set-user-ID program instead of a file
  // Read only for a planted file, not for a link, and it needs root; run by another user, these
  // cases are skipped.
  bool owned_by_another;
};

class PlantedFile : public testing::TestWithParam<PlantedQuoteOut> {};

// Plants quote.out as the case says, runs the program, then judges the directory entry that is
// left: a regular file, owned by the user who ran the program, without special bits or world
// write, and holding the new quotation.
TEST_P(PlantedFile, GivesNoSpecialBitsAndNoWorldWriteToTheNewQuoteOut) {
  const auto& c = GetParam();
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  // The target of the link lies outside the program directory, so a write that follows the link
  // would be seen there.
  testing_support::ScratchDirectory elsewhere;
  if (c.planted_as_link) {
    WriteBytes(elsewhere / "program", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((elsewhere / "program").c_str(), c.planted_mode), 0);
    ASSERT_EQ(::symlink((elsewhere / "program").c_str(), (dir / "quote.out").c_str()), 0);
  } else {
    WriteBytes(dir / "quote.out", "planted\r\n");
    if (c.owned_by_another) {
      // The skip leaves the test before the umask is changed, so there is nothing to restore.
      if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
      }
      // The id only has to differ from that of root, who is running the test at this point.
      ASSERT_EQ(::chown((dir / "quote.out").c_str(), 65534, 65534), 0);
    }
    // After the change of owner, which clears the set-user-ID bit.
    ASSERT_EQ(::chmod((dir / "quote.out").c_str(), c.planted_mode), 0);
  }
  // The started program inherits the umask, so a fixed one makes the result independent of the
  // user's shell. It does not hide a copied mode, because chmod ignores the umask: 0666 taken over
  // from the old file would still show. It is put back right after the run, before an ASSERT can
  // leave the test and pass it on to later ones.
  const mode_t mask = ::umask(022);
  const auto result = dir.Run({"/F"});
  ::umask(mask);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  struct stat info;
  // lstat looks at the entry itself. stat would follow a link that is still there and report the
  // regular file behind it, and the next check would pass wrongly.
  ASSERT_EQ(::lstat((dir / "quote.out").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  // 07000 covers set-user-ID (04000), set-group-ID (02000) and sticky (01000); a kept 04755 would
  // give 04000 here.
  EXPECT_EQ(info.st_mode & 07000, 0u) << std::oct << info.st_mode;
  EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << std::oct << info.st_mode;
  // Writing into the planted file would keep its owner, so this shows that a new file took its
  // place.
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(ReadBytes(dir / "quote.out"), "the default quotation\r\n");
  if (c.planted_as_link) {
    EXPECT_EQ(ReadBytes(elsewhere / "program"), "#!/bin/sh\n") << "written through the link";
  }
}

// 06775 | 01000 is 07775, all three special bits at once. The 0666 row has none of them and tests
// the world-write bit alone.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantedFile,
    testing::Values(PlantedQuoteOut{"SetUserIdFileOfOwn", 04755, false, false},
                    PlantedQuoteOut{"SetGroupIdStickyFileOfOwn", 06775 | 01000, false, false},
                    PlantedQuoteOut{"SetUserIdFileOfAnother", 04755, false, true},
                    PlantedQuoteOut{"WorldWritableFileOfAnother", 0666, false, true},
                    PlantedQuoteOut{"LinkToASetUserIdProgram", 04755, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of the user's own keeps its permission bits when it is replaced.
TEST(FileOutputMode, AQuoteOutOfTheUsersOwnKeepsItsPermissionBits) {
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  WriteBytes(dir / "quote.out", "earlier\r\n");
  // 0640 is not what a fresh file commonly gets: 0666 under a umask of 022 gives 0644. Finding
  // 0640 afterwards therefore means that the mode was carried over.
  ASSERT_EQ(::chmod((dir / "quote.out").c_str(), 0640), 0);
  const auto result = dir.Run({"/F"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  struct stat info;
  ASSERT_EQ(::stat((dir / "quote.out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u) << std::oct << info.st_mode;
}

}  // namespace

// --help, -h and --version answer as every program of the shell does: on
// standard output, exit 0, and nothing else: no window, no quote.out, not
// even a look at the collections (there are none here).
TEST(AskedForHelp, TheUsageOrTheVersionIsPrintedAndNothingElseHappens) {
  // Each entry pairs the arguments with the text that standard output must start with. In
  // {"--help", "/F"} the first argument wins, so no quotation is written.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "Usage: velmora "},
      {{"-h"}, "Usage: velmora "},
      {{"--help", "/F"}, "Usage: velmora "},
      {{"--version"}, "velmora " VELMORA_VERSION "\n"},
  };
  for (const auto& [arguments, start] : cases) {
    // A new directory for each case, so that a file left by one run cannot be blamed on the next.
    ProgramDirectory dir;
    const auto result = dir.Run(arguments);
    EXPECT_EQ(result.exit_code, 0) << arguments[0] << ": " << result.err;
    EXPECT_EQ(result.err, "") << arguments[0];
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix; text may follow it.
    EXPECT_EQ(result.out.rfind(start, 0), 0u) << arguments[0] << ": " << result.out;
    EXPECT_EQ(testing_support::EntriesOf(dir.path()), std::vector<std::string>{"velmora"});
    EXPECT_TRUE(dir.LeftInCurrentDirectory().empty());
  }
  // The loop compares only the start of the usage, so one more run checks that it names the other
  // ways to call the program.
  ProgramDirectory dir;
  const std::string usage = dir.Run({"--help"}).out;
  EXPECT_NE(usage.find("velmora /F"), std::string::npos) << usage;
  EXPECT_NE(usage.find("--version"), std::string::npos) << usage;
}

// Only the first argument can ask for help, and only in the exact spelling: {"x", "--help"} opens
// the windows like an unknown word. The four runs share one directory and come before the /F run,
// which creates the quote.out that they must not leave.
TEST(AskedForHelp, OtherSpellingsStillOpenTheWindowsAndSlashFStillWrites) {
  ProgramDirectory dir;
  WriteBytes(dir / "DEFAULT.DAT", kDefault);
  WriteBytes(dir / "QUOTE.FIL", "DEFAULT.DAT\r\n");
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--HELP"}, {"-help"}, {"x", "--help"}, {"-v"}}) {
    // The windowed mode, here without a terminal: its one line, exit 255.
    const auto result = dir.Run(arguments);
    EXPECT_EQ(result.exit_code, 255) << arguments.back();
    EXPECT_EQ(result.out, "") << arguments.back();
    EXPECT_FALSE(testing_support::Exists(dir / "quote.out"));
  }
  // The reverse of {"--help", "/F"}: with /F in front, --help is just a further argument and is
  // ignored.
  const auto result = dir.Run({"/F", "--help"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadBytes(dir / "quote.out"), "the default quotation\r\n");
}

TEST(AskedForHelp, AUsageThatCannotBeWrittenIsAFailure) {
  ProgramDirectory dir;
  testing_support::ProcessOptions options;
  // The shell is there for the redirection, which ProgramDirectory::Run does not offer. The
  // argument after the script becomes $0, quoted so that a path with blanks stays whole, and exec
  // puts the program in the shell's place, so the exit code is its own. Writes to /dev/full fail
  // as on a full disk.
  options.argv = {"/bin/sh", "-c", "exec \"$0\" --help >/dev/full", dir.program()};
  const auto result = testing_support::RunProcess(options);
  // Losing the usage text must not pass for success, so the failed write has to reach the exit
  // code and standard error, which is not redirected.
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.err, "\r\nDisk full in module STARTUP  at address 0001:0002\r\n");
}
