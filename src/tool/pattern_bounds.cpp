#include "tool/pattern_bounds.h"

#include <fcntl.h>
#include <regex.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstddef>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_SANITIZED 1
#endif
#endif

namespace tool {
namespace {

// The largest count a bounded repetition may give (RE_DUP_MAX); a larger one
// is regcomp's error to name, and counts as this many here.
constexpr double kMostCopies = 32767;

// No path of empty moves through a piece: it reads a character whatever way
// it is passed.
constexpr double kNoWay = -1;

// A piece of the pattern as regcomp builds it. Doubles, so that
// "a{9}{9}{9}..." grows to infinity instead of wrapping.
struct Measure {
  // Nodes once every bounded repetition is copied out (E{3} is E E E, E+ is
  // E E*).
  double parts = 0;
  // Nodes passed without reading a character: alternations, loops, the marks
  // of a group, anchors. regcomp follows these recursively and keeps, for
  // each, every node it reaches that way.
  double empty = 0;
  // Repetition operators over the piece's deepest part.
  std::int64_t repetitions = 0;
  // Anchors (^ $ \b \B \< \> \` \') met one after another on a path that
  // reads no character. regcomp copies what follows an anchor once for each
  // such path, so these chains cost the most of all: twelve "(\b)*" in a row
  // take six seconds, fifty "\b" 581 MB. Each counts the most anchors on
  // such a path: `chain` anywhere in the piece, `lead` from its start,
  // `trail` up to its end, `through` from start to end (kNoWay when every way
  // reads a character).
  double chain = 0;
  double lead = 0;
  double trail = 0;
  double through = 0;
};

constexpr Measure kCharacter{1, 0, 0, 0, 0, 0, kNoWay};
constexpr Measure kAnchor{1, 1, 0, 1, 1, 1, 1};
// A bracket expression, a class escape: a set of single bytes beside a set
// of multibyte characters, and the choice between them.
constexpr Measure kSet{3, 1, 0, 0, 0, 0, kNoWay};
constexpr Measure kNothing{0, 0, 0, 0, 0, 0, 0};

bool Passable(const Measure& m) {
  return m.through > kNoWay;
}

Measure Concatenate(const Measure& a, const Measure& b) {
  Measure out;
  out.parts = a.parts + b.parts + 1;
  out.empty = a.empty + b.empty;
  out.repetitions = std::max(a.repetitions, b.repetitions);
  out.chain = std::max({a.chain, b.chain, a.trail + b.lead});
  out.lead = Passable(a) ? std::max(a.lead, a.through + b.lead) : a.lead;
  out.trail = Passable(b) ? std::max(b.trail, b.through + a.trail) : b.trail;
  out.through = Passable(a) && Passable(b) ? a.through + b.through : kNoWay;
  return out;
}

Measure Alternate(const Measure& a, const Measure& b) {
  Measure out;
  out.parts = a.parts + b.parts + 1;
  out.empty = a.empty + b.empty + 1;
  out.repetitions = std::max(a.repetitions, b.repetitions);
  out.chain = std::max(a.chain, b.chain);
  out.lead = std::max(a.lead, b.lead);
  out.trail = std::max(a.trail, b.trail);
  out.through = std::max(a.through, b.through);
  return out;
}

// A loop over `x` (the star of x*): passed not at all, once, or round and
// round; a way round that reads no character joins x's anchors to
// themselves, counted as two rounds.
Measure Loop(const Measure& x) {
  Measure out;
  out.parts = x.parts + 1;
  out.empty = x.empty + 1;
  out.repetitions = x.repetitions;
  const double round = Passable(x) ? x.through : 0;
  out.lead = x.lead + round;
  out.trail = x.trail + round;
  out.through = 2 * round;
  out.chain = std::max({x.chain, x.trail + x.lead, out.lead, out.trail, out.through});
  return out;
}

// x? as regcomp makes it: x or nothing.
Measure Optional(const Measure& x) {
  Measure out = Alternate(x, kNothing);
  out.parts = x.parts + 2;
  out.empty = x.empty + 1;
  return out;
}

// `count` copies of `x` one after another (`optional` of them may be left
// out), the anchors' measures found by going on until they stop growing or
// pass `chain_bound`.
Measure Copies(const Measure& x, double count, bool optional, double chain_bound) {
  const Measure copy = optional ? Optional(x) : x;
  Measure out = copy;
  for (double done = 1; done < count; ++done) {
    const Measure next = Concatenate(out, copy);
    const bool steady = next.chain == out.chain && next.lead == out.lead &&
                        next.trail == out.trail && next.through == out.through;
    out = next;
    if (steady || out.chain > chain_bound) {
      break;
    }
  }
  // The nodes, in closed form whatever the loop stopped at.
  out.parts = count * copy.parts + (count - 1);
  out.empty = count * copy.empty;
  return out;
}

// "*", "+", "?" or an interval {least,most} over `x`.
Measure Repeat(const Measure& x, double least, double most, bool unbounded, double chain_bound) {
  Measure out;
  if (unbounded) {
    out = Loop(x);
    if (least > 0) {
      out = Concatenate(Copies(x, least, false, chain_bound), out);
    }
  } else if (most <= 0) {
    out = kNothing;  // E{0}: dropped
    out.parts = 1;
  } else if (least <= 0) {
    out = Copies(x, most, true, chain_bound);
  } else if (most > least) {
    out = Concatenate(Copies(x, least, false, chain_bound),
                      Copies(x, most - least, true, chain_bound));
  } else {
    out = Copies(x, least, false, chain_bound);
  }
  out.repetitions = x.repetitions + 1;
  return out;
}

// A run of pieces one after another, the last one kept apart so that a
// repetition operator that follows applies to it alone.
struct Sequence {
  bool any = false;
  Measure done = kNothing;
  bool has_last = false;
  Measure last;

  void Commit() {
    if (has_last) {
      done = any ? Concatenate(done, last) : last;
      any = true;
      has_last = false;
    }
  }
  void Add(const Measure& piece) {
    Commit();
    last = piece;
    has_last = true;
  }
};

// The branches of one group (or of the whole pattern), split by '|'.
struct Alternatives {
  bool any = false;
  Measure done = kNothing;
  Sequence branch;

  void EndBranch() {
    branch.Commit();
    done = any ? Alternate(done, branch.done) : branch.done;
    any = true;
    branch = Sequence{};
  }
};

// Reads an interval "{n}", "{n,}", "{n,m}" or "{,m}" at `i` (its '{');
// false, with `i` unmoved, when the brace starts none.
bool ReadInterval(std::string_view p, std::size_t& i, double& least, double& most,
                  bool& unbounded) {
  std::size_t at = i + 1;
  auto number = [&](double& value) {
    const std::size_t start = at;
    value = 0;
    while (at < p.size() && p[at] >= '0' && p[at] <= '9') {
      value = std::min(value * 10 + (p[at] - '0'), kMostCopies);
      ++at;
    }
    return at > start;
  };
  const bool has_least = number(least);
  unbounded = false;
  if (at < p.size() && p[at] == ',') {
    ++at;
    if (!number(most)) {
      unbounded = true;
      most = least;
    }
  } else {
    most = least;
  }
  if (at >= p.size() || p[at] != '}' || (!has_least && unbounded)) {
    return false;
  }
  most = std::max(most, least);
  i = at + 1;
  return true;
}

// Passes over a bracket expression starting at `i` (its '['), classes such
// as "[:alpha:]" included; an unclosed one runs to the end.
void SkipBracket(std::string_view p, std::size_t& i) {
  ++i;
  if (i < p.size() && p[i] == '^') {
    ++i;
  }
  if (i < p.size() && p[i] == ']') {
    ++i;
  }
  while (i < p.size() && p[i] != ']') {
    if (p[i] == '[' && i + 1 < p.size() &&
        (p[i + 1] == ':' || p[i + 1] == '=' || p[i + 1] == '.')) {
      const char close[] = {p[i + 1], ']', '\0'};
      const std::size_t end = p.find(close, i + 2);
      i = end == std::string_view::npos ? p.size() : end + 2;
    } else {
      ++i;
    }
  }
  if (i < p.size()) {
    ++i;
  }
}

std::string Over(const std::string& what, std::int64_t bound, const char* unit) {
  return what + " (more than " + std::to_string(bound) + unit + ")";
}

}  // namespace

std::string WhyPastBounds(std::string_view p, const PatternBounds& bounds) {
  if (static_cast<std::int64_t>(p.size()) > bounds.length) {
    return "is too long for the matcher (" + std::to_string(p.size()) + " bytes, at most " +
           std::to_string(bounds.length) + ")";
  }
  const auto chain_bound = static_cast<double>(bounds.anchor_chain);
  // One entry per open group, the whole pattern first; never recursion, so
  // that the measure itself takes any nesting.
  std::vector<Alternatives> open(1);
  auto close_group = [&open] {
    Alternatives& group = open.back();
    group.EndBranch();
    Measure inner = group.done;
    open.pop_back();
    // The marks that open and close the group.
    inner.parts += 2;
    inner.empty += 2;
    open.back().branch.Add(inner);
  };
  std::size_t i = 0;
  while (i < p.size()) {
    Sequence& sequence = open.back().branch;
    double least = 0;
    double most = 0;
    bool unbounded = false;
    bool repetition = true;
    switch (p[i]) {
      case '*':
        unbounded = true;
        ++i;
        break;
      case '+':
        least = 1;
        unbounded = true;
        ++i;
        break;
      case '?':
        most = 1;
        ++i;
        break;
      case '{':
        repetition = ReadInterval(p, i, least, most, unbounded);
        break;
      default:
        repetition = false;
    }
    if (repetition) {
      if (sequence.has_last) {
        sequence.last = Repeat(sequence.last, least, most, unbounded, chain_bound);
        if (sequence.last.repetitions > bounds.repetitions) {
          return Over("stacks repetitions too deep for the matcher", bounds.repetitions,
                      " over one part");
        }
      } else {
        sequence.Add(kCharacter);  // regcomp's to refuse or take as it is
      }
      continue;
    }
    switch (p[i]) {
      case '(':
        open.emplace_back();
        if (static_cast<std::int64_t>(open.size()) - 1 > bounds.nesting) {
          return Over("nests groups too deep for the matcher", bounds.nesting, " deep");
        }
        ++i;
        break;
      case ')':
        if (open.size() > 1) {
          close_group();
        } else {
          sequence.Add(kCharacter);  // an unmatched ')' stands for itself
        }
        ++i;
        break;
      case '|':
        open.back().EndBranch();
        ++i;
        break;
      case '[':
        SkipBracket(p, i);
        sequence.Add(kSet);
        break;
      case '^':
      case '$':
        sequence.Add(kAnchor);
        ++i;
        break;
      case '\\': {
        const std::string_view next = p.substr(i + 1, 1);
        if (!next.empty() && std::string_view("bB<>`'").find(next) != std::string_view::npos) {
          sequence.Add(kAnchor);
        } else if (!next.empty() && std::string_view("wWsS").find(next) != std::string_view::npos) {
          sequence.Add(kSet);
        } else {
          sequence.Add(kCharacter);  // a literal or a back-reference
        }
        i += 2;
        break;
      }
      default:
        if (static_cast<unsigned char>(p[i]) >= 0xC0) {
          // A character of several bytes: one node per byte, joined.
          std::size_t end = i + 1;
          while (end < p.size() && (static_cast<unsigned char>(p[end]) & 0xC0) == 0x80) {
            ++end;
          }
          Measure character = kCharacter;
          character.parts = 2.0 * static_cast<double>(end - i) - 1;
          sequence.Add(character);
          i = end;
        } else {
          sequence.Add(kCharacter);
          ++i;
        }
    }
  }
  while (open.size() > 1) {
    close_group();  // unclosed: regcomp names it
  }
  open.back().EndBranch();
  const Measure& whole = open.back().done;
  if (whole.chain > chain_bound) {
    return Over("puts too many anchors in a row for the matcher", bounds.anchor_chain,
                " with no character between");
  }
  if (whole.parts > static_cast<double>(bounds.parts)) {
    return Over("is too large for the matcher once its repetitions are copied out", bounds.parts,
                " parts");
  }
  if (whole.empty > static_cast<double>(bounds.empty_moves)) {
    return Over(
        "holds too many groups, choices and repeats for the matcher once its repetitions are "
        "copied out",
        bounds.empty_moves, "");
  }
  return "";
}

namespace {

constexpr int kOutOfMemory = 3;

// The address space the process already holds, in bytes (0 when /proc cannot
// tell): the matcher's allowance comes on top of it, so a trial run from a
// large process still gives regcomp the memory it is meant to have.
std::int64_t AddressSpaceInUse() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 0;
  }
  char text[128];
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) {
    return 0;
  }
  std::int64_t pages = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
    pages = pages * 10 + (text[i] - '0');
  }
  return pages * ::sysconf(_SC_PAGESIZE);
}

// The child: the pattern compiled as Pattern compiles it, in the user's
// locale, both ways of case; nothing it does reaches the terminal.
[[noreturn]] void CompileInChild(const std::string& expression, const TrialLimits& limits,
                                 std::int64_t in_use) {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  // A stack overflow ends the child by its signal, not by a sanitizer's
  // report.
  std::signal(SIGSEGV, SIG_DFL);
  std::signal(SIGBUS, SIG_DFL);
  const auto seconds = static_cast<rlim_t>(limits.cpu_seconds);
  const rlimit cpu{seconds, seconds + 1};
  ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef VELMORA_SANITIZED
  // A sanitizer reserves terabytes of address space for itself.
  const auto allowed = static_cast<rlim_t>(in_use + limits.memory_bytes);
  const rlimit memory{allowed, allowed};
  ::setrlimit(RLIMIT_AS, &memory);
#endif
  // Time the processor does not count (a machine that swaps) ends it too.
  ::alarm(static_cast<unsigned>(limits.cpu_seconds) * 5);
  for (const int flags : {REG_EXTENDED | REG_NOSUB, REG_EXTENDED | REG_NOSUB | REG_ICASE}) {
    regex_t compiled;
    const int status = ::regcomp(&compiled, expression.c_str(), flags);
    if (status == REG_ESPACE) {
      ::_exit(kOutOfMemory);
    }
    if (status == 0) {
      ::regfree(&compiled);
    }
  }
  ::_exit(0);
}

}  // namespace

void UseCharacterLocale() {
  static const bool set = std::setlocale(LC_CTYPE, "") != nullptr;
  static_cast<void>(set);
}

std::string WhyCompileFails(const std::string& expression, const TrialLimits& limits) {
  UseCharacterLocale();  // loaded once, for the child and for this process
  const std::int64_t in_use = AddressSpaceInUse();
  const pid_t child = ::fork();
  if (child < 0) {
    return "";  // the bounds alone then
  }
  if (child == 0) {
    CompileInChild(expression, limits, in_use);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return "";
    }
  }
  const std::string seconds = std::to_string(limits.cpu_seconds);
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case 0:
        return "";
      case kOutOfMemory:
        return "ran the matcher out of memory as it was compiled";
      default:
        return "made the matcher fail as it was compiled (exit " +
               std::to_string(WEXITSTATUS(status)) + ")";
    }
  }
  const int signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  switch (signal_number) {
    case SIGXCPU:
    case SIGKILL:
    case SIGALRM:
      return "took the matcher more than " + seconds + " seconds to compile";
    case SIGSEGV:
    case SIGBUS:
      return "overflowed the matcher's stack as it was compiled";
    default:
      return "made the matcher fail as it was compiled (signal " + std::to_string(signal_number) +
             ")";
  }
}

std::string WhyNotMatchable(const std::string& expression) {
  // The command line is parsed a second time after a usage error, to print
  // the whole program's usage; the trial is not run again for it.
  static std::string judged;
  static std::string verdict;
  static bool any = false;
  if (any && judged == expression) {
    return verdict;
  }
  verdict = WhyPastBounds(expression);
  if (verdict.empty()) {
    verdict = WhyCompileFails(expression);
  }
  judged = expression;
  any = true;
  return verdict;
}

}  // namespace tool
