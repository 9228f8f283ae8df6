// The count of a text collection, kept between picks. Counting reads the
// whole file; a process that picks again and again (the windows' "Another
// One...", velmora-tool pick --count) keeps what one count found, per path,
// for as long as the file stays the very one counted (the same identity:
// device, inode, size and times), and reads again only when it changed. A
// pick from a kept count reads only around the line it takes: from the
// noted start nearest before it up to the next noted start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/line_start_table.h"
#include "platform/text_file.h"

namespace quotes {

// What one count of a text collection found.
struct TextCount {
  platform::FileIdentity identity;
  // The lines after the title; line 0 is the first quotation.
  std::uint64_t quotations = 0;
  // Where some quotations start, numbered as above.
  platform::LineStartTable starts;
};

// Counts the lines from the reader's place (right after the title) to the
// end of the data, noting where some of them start; fails at `site` with the
// reader's failures. None is no failure: the caller says what that means.
std::uint64_t CountLinesFrom(platform::TextReader& file, platform::LineStartTable& starts,
                             platform::Site site);

// The kept count of `path` when the file the path names now is the one it
// was taken from; null otherwise. Valid until the next KeepTextCount.
const TextCount* KeptTextCount(const std::string& path);

// The kept count of `path` when it was taken from the version `identity`
// names, without a look at the file: for a caller that looks after the read.
const TextCount* KeptTextCountOf(const std::string& path, const platform::FileIdentity& identity);

// Keeps `count` for `path` when the file `reader` has open still has the
// identity the count was taken from (nothing is kept for a file rewritten
// while it was counted); it replaces what was kept for that path before.
void KeepTextCount(const std::string& path, const platform::TextReader& reader, TextCount count);

// Keeps `count` for `path`: the caller has seen the file it counted still
// there with count.identity after the count.
void KeepTextCount(const std::string& path, TextCount count);

// Forgets every kept count and closes the reader left open (tests, and a
// caller that wants a fresh read).
void ForgetTextCounts();

// A reader open on the counted file of `path`, left open for the next read of
// the same file (velmora-tool's picks one after another); the one left open
// before, on another file, is closed. Null when the file opened is not the
// one counted. Valid until the next call.
platform::TextReader* CountedReader(const std::string& path, const TextCount& count,
                                    platform::Site site);

// Reads line `line` (from 0, below count.quotations) of the counted file
// through `file`, which is open on it: from the nearest noted start, with a
// first read no longer than up to the next one. Fails at `site` with "Input
// past end of file" when the data ends before the line.
const std::string& ReadCountedLine(platform::TextReader& file, const TextCount& count,
                                   std::uint64_t line, platform::Site site);

// Reads the title through `file` (open on the counted file): a first read no
// longer than the title's line.
const std::string& ReadCountedTitle(platform::TextReader& file, const TextCount& count,
                                    platform::Site site);

}  // namespace quotes
