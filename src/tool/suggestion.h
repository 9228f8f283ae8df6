// "Did you mean ...?": the known words closest to one that matched none.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// The candidates the user most likely meant by `typed`: those fewest edits
// away (a letter added, dropped, changed, or two neighbours swapped), when
// that is one edit for a word of up to four characters and two for a longer
// one; failing those, the candidates that start with `typed` (two characters
// or more, dashes not counted). At most three, in the candidates' order;
// none when nothing is close.
std::vector<std::string> Suggestions(std::string_view typed,
                                     std::span<const std::string> candidates);

// The words joined as a sentence joins them: "a", "a or b", "a, b or c".
std::string OneOf(const std::vector<std::string>& words);

}  // namespace tool
