#include "quotes/text_quote_file.h"

#include <cstdint>
#include <optional>

#include "platform/line_start_table.h"
#include "platform/text_file.h"
#include "quotes/text_count.h"

namespace quotes {
namespace {

using platform::Site;

constexpr Site kOpenForCount{platform::kStartupModule, 0x0201};
constexpr Site kReadTitle{platform::kStartupModule, 0x0202};
constexpr Site kCountQuotations{platform::kStartupModule, 0x0203};
constexpr Site kOpenForPick{platform::kStartupModule, 0x0204};
constexpr Site kReadUpToPick{platform::kStartupModule, 0x0205};

}  // namespace

QuotePick ReadDatQuote(const std::string& directory, const std::string& file_name, bool show_title,
                       platform::UniformSource& source) {
  const std::string path = directory + file_name;
  QuotePick pick;
  if (const TextCount* kept = KeptTextCount(path)) {
    // Counted before and unchanged since: only the chosen line is read.
    const std::uint64_t chosen = platform::ScaleToCount(source.Draw(), kept->quotations);
    platform::TextReader file(path, kOpenForPick);
    if (file.Identity() == kept->identity) {
      if (show_title) {
        pick.title = ReadCountedTitle(file, *kept, kReadTitle);
      }
      pick.quote = ReadCountedLine(file, *kept, chosen, kReadUpToPick);
      return pick;
    }
    // Changed since: counted again below, as the first time.
  }
  TextCount count;
  std::optional<platform::FileIdentity> counted;
  {
    platform::TextReader file(path, kOpenForCount);
    counted = file.Identity();
    if (show_title) {
      pick.title = file.ReadLine(kReadTitle);
    } else {
      file.SkipLine(kReadTitle);  // shown nowhere, so never held
    }
    count.quotations = CountLinesFrom(file, count.starts, kCountQuotations);
    if (count.quotations == 0) {
      // A title and nothing after it: the first quotation is read past the end.
      throw platform::Failure(platform::msg::kInputPastEnd, kCountQuotations);
    }
    if (counted) {
      count.identity = *counted;
    }
  }
  const std::uint64_t chosen = platform::ScaleToCount(source.Draw(), count.quotations);  // from 0
  platform::TextReader file(path, kOpenForPick);
  // The title and the quotations before the chosen one are passed.
  std::uint64_t to_pass = chosen + 1;
  const bool same = counted && file.Identity() == counted;
  if (same) {
    // The very file that was counted: read on from the nearest noted start.
    const platform::LineStartTable::Start start = count.starts.NearestAtOrBefore(chosen);
    file.SeekTo(start.offset, kReadUpToPick);
    to_pass = chosen - start.line;
  }
  if (file.SkipLines(to_pass, kReadUpToPick) < to_pass) {
    // The file lost lines since they were counted.
    throw platform::Failure(platform::msg::kInputPastEnd, kReadUpToPick);
  }
  pick.quote = file.ReadLine(kReadUpToPick);
  if (same) {
    // The file open for the pick is the one counted: the count holds.
    KeepTextCount(path, std::move(count));
  }
  return pick;
}

}  // namespace quotes
