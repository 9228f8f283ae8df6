/*
 * Finds likely replacements for a mistyped word in two passes: first the candidates at the
 * smallest edit distance within a limit, then, only if there are none, those that the word begins.
 * A second function joins such words into a phrase.
 */
#include "tool/suggestion.h"

#include <algorithm>
#include <cstddef>

namespace tool {
namespace {

// Edits from a to b: insertions, deletions, substitutions and swaps of two
// neighbouring characters, each one (optimal string alignment).
std::size_t Edits(std::string_view a, std::string_view b) {
  // d[i][j] is the cost of turning the first i characters of a into the first j of b; row and
  // column 0 are pure deletions and insertions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // "ab" to "ba" costs d[0][0] + 1 = 1 here, where two substitutions would cost 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

std::string_view WithoutDashes(std::string_view word) {
  return word.substr(std::min(word.find_first_not_of('-'), word.size()));
}

constexpr std::size_t kMostShown = 3;

}  // namespace

std::vector<std::string> Suggestions(std::string_view typed,
                                     std::span<const std::string> candidates) {
  // A word too long to be a misspelling of any candidate is not measured.
  constexpr std::size_t kLongest = 64;
  std::vector<std::string> found;
  if (typed.empty() || typed.size() > kLongest) {
    return found;
  }
  // "--hlep" counts as four characters, so only one edit is allowed; the swap to "--help" is one.
  const std::size_t allowed = WithoutDashes(typed).size() <= 4 ? 1 : 2;
  std::size_t best = allowed + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t edits = Edits(typed, candidate);
    if (edits == 0 || edits > allowed) {
      continue;
    }
    // A closer candidate discards the farther ones gathered so far.
    if (edits < best) {
      best = edits;
      found.clear();
    }
    if (edits == best && found.size() < kMostShown &&
        std::find(found.begin(), found.end(), candidate) == found.end()) {
      found.push_back(candidate);
    }
  }
  // "exp" is three edits from "export", too far for the first pass, but is found as its beginning.
  if (!found.empty() || WithoutDashes(typed).size() < 2) {
    return found;
  }
  for (const std::string& candidate : candidates) {
    if (candidate.size() > typed.size() && candidate.starts_with(typed) &&
        found.size() < kMostShown &&
        std::find(found.begin(), found.end(), candidate) == found.end()) {
      found.push_back(candidate);
    }
  }
  return found;
}

std::string OneOf(const std::vector<std::string>& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      out += i + 1 == words.size() ? " or " : ", ";
    }
    out += words[i];
  }
  return out;
}

}  // namespace tool
