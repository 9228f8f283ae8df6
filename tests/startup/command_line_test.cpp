/*
 * Checks how program arguments become one prepared text and how a run mode follows from it. The
 * first table drives both steps in order: the arguments are prepared, then the mode is chosen from
 * the resulting text. The second table passes raw arguments to the other ChooseRunMode overload,
 * which also knows the usage and version modes. The last tests pin the texts those two modes have
 * to offer.
 */
#include "startup/command_line.h"
#include "tests/platform/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using testing_support::PrintTo;

using startup::RunMode;

// One row gives the raw arguments, the text expected after preparation and the mode expected from
// that text.
struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;
  std::string prepared;
  RunMode mode;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// The mode is chosen from the text really produced, not from the expected one, so a fault in
// preparation can fail both checks of a row.
TEST_P(CommandLine, IsPreparedAndChoosesTheRunMode) {
  const CommandLineCase& c = GetParam();
  const std::string prepared = startup::PrepareCommandLine(c.arguments);
  EXPECT_EQ(prepared, c.prepared);
  EXPECT_EQ(startup::ChooseRunMode(prepared), c.mode);
}

// Arguments are joined with one blank, leading blanks go, ASCII letters become capitals and the
// text ends before a carriage return. So "/F", "x", "y" gives "/F X Y", and two empty arguments
// before "/F" leave just "/F". A leading tab is no blank: it stays, and the mode is then Windowed.
// File output needs "/F" at the very start of the prepared text, whatever follows it, which is why
// "/fast" selects it and "/ f" does not.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        CommandLineCase{"Switch", {"/F"}, "/F", RunMode::FileOutput},
        CommandLineCase{"SmallLetters", {"/f"}, "/F", RunMode::FileOutput},
        CommandLineCase{"AfterLeadingBlanks", {"   /f"}, "/F", RunMode::FileOutput},
        CommandLineCase{"AfterEmptyArguments", {"", "", "/F"}, "/F", RunMode::FileOutput},
        CommandLineCase{"FollowedByLetters", {"/fast"}, "/FAST", RunMode::FileOutput},
        CommandLineCase{"FollowedByMoreArguments", {"/F", "x", "y"}, "/F X Y", RunMode::FileOutput},
        CommandLineCase{"TrailingBlanksStay", {"/F  "}, "/F  ", RunMode::FileOutput},
        CommandLineCase{"MinusSign", {"-F"}, "-F", RunMode::Windowed},
        CommandLineCase{"BlankInside", {"/", "F"}, "/ F", RunMode::Windowed},
        CommandLineCase{"BlankInsideOneArgument", {"/ f"}, "/ F", RunMode::Windowed},
        CommandLineCase{"LetterAlone", {"f"}, "F", RunMode::Windowed},
        CommandLineCase{"TabBefore", {"\t/F"}, "\t/F", RunMode::Windowed},
        CommandLineCase{"Empty", {}, "", RunMode::Windowed},
        CommandLineCase{"SlashAlone", {"/"}, "/", RunMode::Windowed},
        CommandLineCase{"OtherSwitch", {"/G"}, "/G", RunMode::Windowed},
        CommandLineCase{"CutAtCarriageReturn", {"/\rF"}, "/", RunMode::Windowed},
        CommandLineCase{"CutAfterTheSwitch", {"/f\rjunk"}, "/F", RunMode::FileOutput},
        CommandLineCase{"OnlyAsciiLettersChange", {"\xE9z"}, "\xE9Z", RunMode::Windowed}),
    [](const auto& info) { return std::string(info.param.name); });

// No prepared text here, because the long options depend on case: "--help" and "--HELP" would both
// be prepared as "--HELP", yet only the first asks for usage.
struct ModeCase {
  const char* name;
  std::vector<const char*> arguments;
  RunMode mode;
};

class WholeCommandLine : public ::testing::TestWithParam<ModeCase> {};

TEST_P(WholeCommandLine, ChoosesTheRunMode) {
  EXPECT_EQ(startup::ChooseRunMode(GetParam().arguments), GetParam().mode);
}

// Only a first argument of exactly --help, -h or --version is asked for;
// every other command line keeps the mode its prepared text gives.
INSTANTIATE_TEST_SUITE_P(
    Table, WholeCommandLine,
    ::testing::Values(ModeCase{"Help", {"--help"}, RunMode::Usage},
                      ModeCase{"ShortHelp", {"-h"}, RunMode::Usage},
                      ModeCase{"Version", {"--version"}, RunMode::Version},
                      ModeCase{"HelpBeforeMore", {"--help", "/F"}, RunMode::Usage},
                      ModeCase{"SwitchBeforeHelp", {"/F", "--help"}, RunMode::FileOutput},
                      ModeCase{"Switch", {"  /f"}, RunMode::FileOutput},
                      ModeCase{"HelpAsSecondArgument", {"x", "--help"}, RunMode::Windowed},
                      ModeCase{"HelpInCapitals", {"--HELP"}, RunMode::Windowed},
                      ModeCase{"HelpAfterABlank", {" --help"}, RunMode::Windowed},
                      ModeCase{"HelpWithMore", {"--helpme"}, RunMode::Windowed},
                      ModeCase{"OneDash", {"-help"}, RunMode::Windowed},
                      ModeCase{"CapitalH", {"-H"}, RunMode::Windowed},
                      ModeCase{"ShortVersion", {"-v"}, RunMode::Windowed},
                      ModeCase{"Empty", {}, RunMode::Windowed}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit of eight line feeds keeps the text short, and the last character must be one so that a
// shell prompt starts on a fresh line. A new option in the usage text has to fit within that
// limit.
TEST(Usage, NamesEveryWayToStartAndIsShort) {
  const std::string usage = startup::UsageText();
  for (const char* part : {"velmora /F", "--help", "-h", "--version", "VELMORA_HOME"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  EXPECT_LE(std::count(usage.begin(), usage.end(), '\n'), 8);
  EXPECT_EQ(usage.back(), '\n');
}

// VELMORA_VERSION has to be a string literal, since the expected line is built by joining adjacent
// literals at compile time.
TEST(Version, IsTheNameAndTheProjectsVersionOnOneLine) {
  EXPECT_EQ(startup::VersionText(), "velmora " VELMORA_VERSION "\n");
}

}  // namespace
