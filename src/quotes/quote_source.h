// The one road to a quotation, in both run modes: the pointer file QUOTE.FIL
// names the active quote file, DEFAULT.DAT stands in when that file is
// missing, and the end of the name chooses the reader. Writing the pointer
// file lives here too, so that it is written where and as it is read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/random_pick.h"

namespace quotes {

inline constexpr const char* kPointerFileName = "QUOTE.FIL";
inline constexpr const char* kDefaultQuoteFileName = "DEFAULT.DAT";
inline constexpr const char* kNoQuoteFileMessage =
    "No Quote File! Choose 'File' then 'New Quote File' to continue.";

struct QuoteLookup {
  bool pointerFileFound = false;
  std::string quote;
  // Set only when a reader ran with showTitle true.
  std::optional<std::string> title;
};

// The name of the active quote file of `directory`: the pointer file's first
// line, or DEFAULT.DAT when no file of that name exists or the name leaves
// the directory (an absolute name, or one with a ".." step). Empty when there
// is no pointer file.
std::optional<std::string> ActiveQuoteFileName(const std::string& directory);

// `directory` is the program directory, ending with its separator or empty;
// every file name is appended to it directly.
QuoteLookup ResolveQuoteSource(const std::string& directory, bool show_title);
QuoteLookup ResolveQuoteSource(const std::string& directory, bool show_title,
                               platform::UniformSource& source);

// True when the pointer file can hold `name` on its one line and give it back
// as it is: a carriage return or an end-of-file mark (byte 26) would cut the
// name short when it is read back, and a line feed would split the line for
// every other reader of the file. The windows never offer another name, and
// velmora-tool use refuses it.
bool PointerFileCanHold(std::string_view name);

// Makes `quote_file_name` the active collection: the pointer file in
// `directory` is replaced by one holding that bare name as its one line.
// `directory` may end with '/' or not; an empty one is the current directory,
// where the lookup with an empty program directory reads it too. A failure
// is reported at `site`, the caller's place.
void WritePointerFile(const std::string& directory, const std::string& quote_file_name,
                      platform::Site site);

}  // namespace quotes
