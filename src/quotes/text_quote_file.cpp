#include "quotes/text_quote_file.h"

#include <cstdint>
#include <optional>

#include "platform/line_start_table.h"
#include "platform/text_file.h"

namespace quotes {
namespace {

using platform::Site;

constexpr Site kOpenForCount{platform::kStartupModule, 0x0201};
constexpr Site kReadTitle{platform::kStartupModule, 0x0202};
constexpr Site kCountQuotations{platform::kStartupModule, 0x0203};
constexpr Site kOpenForPick{platform::kStartupModule, 0x0204};
constexpr Site kReadUpToPick{platform::kStartupModule, 0x0205};

// Passes over the quotations after the title and counts them, noting where
// some of them start on the way.
std::uint64_t CountQuotations(platform::TextReader& file, platform::LineStartTable& starts) {
  // The first line after the title is read without a test for the end.
  starts.Note(file.Offset());
  file.SkipLine(kCountQuotations);
  std::uint64_t count = 1;
  while (true) {
    const std::uint64_t gap = starts.NextWanted() - count;
    if (gap > 0) {
      const std::uint64_t passed = file.SkipLines(gap, kCountQuotations);
      count += passed;
      if (passed < gap) {
        return count;
      }
    }
    if (file.AtEnd(kCountQuotations)) {
      return count;
    }
    starts.Note(file.Offset());
  }
}

}  // namespace

QuotePick ReadDatQuote(const std::string& directory, const std::string& file_name, bool show_title,
                       platform::UniformSource& source) {
  const std::string path = directory + file_name;
  QuotePick pick;
  std::uint64_t count = 0;
  platform::LineStartTable starts;
  std::optional<platform::FileIdentity> counted;
  {
    platform::TextReader file(path, kOpenForCount);
    counted = file.Identity();
    if (show_title) {
      pick.title = file.ReadLine(kReadTitle);
    } else {
      file.SkipLine(kReadTitle);  // shown nowhere, so never held
    }
    count = CountQuotations(file, starts);
  }
  const std::uint64_t chosen = platform::ScaleToCount(source.Draw(), count);  // from 0
  platform::TextReader file(path, kOpenForPick);
  // The title and the quotations before the chosen one are passed.
  std::uint64_t to_pass = chosen + 1;
  if (counted && file.Identity() == counted) {
    // The very file that was counted: read on from the nearest noted start.
    const platform::LineStartTable::Start start = starts.NearestAtOrBefore(chosen);
    file.SeekTo(start.offset, kReadUpToPick);
    to_pass = chosen - start.line;
  }
  if (file.SkipLines(to_pass, kReadUpToPick) < to_pass) {
    // The file lost lines since they were counted.
    throw platform::Failure(platform::msg::kInputPastEnd, kReadUpToPick);
  }
  pick.quote = file.ReadLine(kReadUpToPick);
  return pick;
}

}  // namespace quotes
