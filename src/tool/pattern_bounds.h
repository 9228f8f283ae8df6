// What a regular expression may ask of the C library's matcher. regcomp
// recurses once per group and once per step of a chain of empty moves,
// expands every bounded repetition into copies and copies what follows an
// anchor for every way to reach it: 15,000 nested groups or an "a" followed
// by 100,000 stars overflow the stack, ten thousand stars take minutes,
// "(a?){32767}" four gigabytes and sixteen "(\\b)*" in a row minutes. A
// pattern is measured as the matcher will build it and refused past bounds
// under which regcomp was measured to take well under a second and tens of
// megabytes; what the measure cannot foresee ("(a??{20}){1,}" runs for
// minutes) is found by compiling the pattern once in a child process with
// limits of time and memory, before this process compiles it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tool {

struct PatternBounds {
  std::int64_t length = 4096;       // bytes of the pattern as typed
  std::int64_t nesting = 100;       // groups inside groups
  std::int64_t repetitions = 10;    // repetition operators over one part
  std::int64_t parts = 100000;      // the matcher's parts, copies made
  std::int64_t empty_moves = 2000;  // parts passed without a character
  std::int64_t anchor_chain = 12;   // anchors in a row, no character between
};

struct TrialLimits {
  int cpu_seconds = 2;
  std::int64_t memory_bytes = std::int64_t{1}
                              << 30;  // beside what the process holds; not with sanitizers
};

// Why the matcher cannot be given `expression` (an extended regular
// expression) by the measure alone, or empty when it can; worded to follow
// the pattern's name ("--match nests groups too deep for the matcher (more
// than 100 deep)"). A syntax error is left for regcomp to name.
std::string WhyPastBounds(std::string_view expression, const PatternBounds& bounds = {});

// Why compiling `expression` (with and without regard to case) in a child
// process failed within `limits`, or empty when it went through or the
// child could not be started.
std::string WhyCompileFails(const std::string& expression, const TrialLimits& limits = {});

// The user's LC_CTYPE, set once, for the trial and the matcher alike: letters
// beyond ASCII match without regard to case as the locale says. Set when a
// pattern is first met, not at start-up: loading the locale costs a plain
// pick a megabyte and a good part of its time.
void UseCharacterLocale();

// Both, the measure first: why velmora-tool refuses the pattern.
std::string WhyNotMatchable(const std::string& expression);

}  // namespace tool
