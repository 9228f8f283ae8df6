#include "startup/command_line.h"
#include "tests/platform/case_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::PrintTo;

using startup::RunMode;

struct CommandLineCase {
  const char* name;
  std::vector<const char*> arguments;
  std::string prepared;
  RunMode mode;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, IsPreparedAndChoosesTheRunMode) {
  const CommandLineCase& c = GetParam();
  const std::string prepared = startup::PrepareCommandLine(c.arguments);
  EXPECT_EQ(prepared, c.prepared);
  EXPECT_EQ(startup::ChooseRunMode(prepared), c.mode);
}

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

}  // namespace
