// The words of a usage error: the word probably meant, and a number's
// refusal as people phrase it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/options.h"
#include "tool/suggestion.h"

namespace tool {
namespace {

// The order matters to the cases below: "ex" expects extract before export, which is their order
// here and not the alphabetical one.
const std::vector<std::string> kSubcommands = {"pick",    "find",  "list",   "use",    "convert",
                                               "extract", "check", "import", "export", "init"};
// The dashes belong to the candidates, so they count in the comparison: "-short" is one character
// away from "--short".
const std::vector<std::string> kPickOptions = {"--help",  "-h",      "--short", "--long",
                                               "--match", "-i",      "--all",   "--count",
                                               "--daily", "--width", "--dir",   "--raw"};

// The list is held by pointer, so a case names one of the two constants above without copying it;
// both outlive the cases.
struct SuggestionCase {
  std::string typed;
  const std::vector<std::string>* candidates;
  std::vector<std::string> expected;
};

// Closeness is tried before beginnings: "pik" has a near word, while "ex" has none and falls back
// to the words it starts. One letter is too little for that fallback, so "e" yields nothing
// although extract and export begin with it.
TEST(Suggestions, TheClosestWordsOrThoseThatStartSo) {
  const std::vector<SuggestionCase> cases = {
      {"pik", &kSubcommands, {"pick"}},              // a letter left out
      {"pikc", &kSubcommands, {"pick"}},             // two neighbours swapped
      {"lsit", &kSubcommands, {"list"}},             // the same
      {"exprot", &kSubcommands, {"export"}},         // the same, in a longer word
      {"convret", &kSubcommands, {"convert"}},       // the same
      {"imprt", &kSubcommands, {"import"}},          // a letter left out
      {"ex", &kSubcommands, {"extract", "export"}},  // no word close: those it starts
      {"e", &kSubcommands, {}},                      // too short to start anything
      {"frobnicate", &kSubcommands, {}},             // nothing close
      {"pick", &kSubcommands, {}},                   // the word itself is no suggestion
      {"", &kSubcommands, {}},
      {"--shrot", &kPickOptions, {"--short"}},
      {"-short", &kPickOptions, {"--short"}},
      {"--cout", &kPickOptions, {"--count"}},
      {"--dri", &kPickOptions, {"--dir"}},
      {"--wid", &kPickOptions, {"--width"}},
      {"--nonsense", &kPickOptions, {}},
      {std::string(1000, 'p'), &kSubcommands, {}},
  };
  for (const SuggestionCase& c : cases) {
    EXPECT_EQ(Suggestions(c.typed, *c.candidates), c.expected) << c.typed;
  }
}

// Each candidate is one added letter from "a", so list order decides: aa, ab and ac fill the three
// places, ad falls out and the second ab adds nothing.
TEST(Suggestions, AtMostThreeAndEachOnce) {
  const std::vector<std::string> many = {"aa", "ab", "ac", "ad", "ab"};
  EXPECT_EQ(Suggestions("a", many), (std::vector<std::string>{"aa", "ab", "ac"}));
}

TEST(OneOf, JoinsAsASentenceDoes) {
  // No choices give an empty string rather than a failure.
  EXPECT_EQ(OneOf({}), "");
  EXPECT_EQ(OneOf({"a"}), "a");
  EXPECT_EQ(OneOf({"a", "b"}), "a or b");
  EXPECT_EQ(OneOf({"a", "b", "c"}), "a, b or c");
}

// An empty result means the number is accepted. Digits too many for 64 bits count as above the
// upper bound, not as malformed, and a quoted text is cut after 24 characters, here after the x.
TEST(NumberProblem, SaysWhatTheNumberMustBe) {
  struct Case {
    const char* text;
    // Both bounds are inclusive: with 1 and 10, "1" and "010" pass while "0" and "11" do not. "-0"
    // is refused by the bound when least is 1, but by its form when least is 0, as zero would then
    // be in range.
    std::int64_t least, most;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"1", 1, 10, ""},
      {"010", 1, 10, ""},
      {"0", 1, 10, "must be at least 1"},
      {"000", 1, 10, "must be at least 1"},
      {"-3", 0, 10, "must be at least 0"},
      {"-0", 1, 10, "must be at least 1"},
      {"-0", 0, 10, "must be a whole number in digits, not \"-0\""},
      {"11", 1, 10, "must be at most 10"},
      {"99999999999999999999999", 1, INT64_MAX, "must be at most 9223372036854775807"},
      {"1e5", 1, 10, "must be a whole number in digits, not \"1e5\""},
      {"+5", 1, 10, "must be a whole number in digits, not \"+5\""},
      {"", 1, 10, "must be a whole number in digits, not \"\""},
      {"-", 1, 10, "must be a whole number in digits, not \"-\""},
      {"abcdefghijklmnopqrstuvwxyz", 1, 10,
       "must be a whole number in digits, not \"abcdefghijklmnopqrstuvwx...\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberProblem(c.text, c.least, c.most), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace tool
