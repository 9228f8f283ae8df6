#include "quotes/text_quote_file.h"

#include <cstdint>

#include "platform/text_file.h"

namespace quotes {
namespace {

using platform::Module;
using platform::Site;

constexpr Site kOpenForCount{Module::Startup, 0x0201};
constexpr Site kReadTitle{Module::Startup, 0x0202};
constexpr Site kCountQuotations{Module::Startup, 0x0203};
constexpr Site kOpenForPick{Module::Startup, 0x0204};
constexpr Site kReadUpToPick{Module::Startup, 0x0205};

}  // namespace

QuotePick ReadDatQuote(const std::string& directory, const std::string& file_name, bool show_title,
                       platform::UniformSource& source) {
  const std::string path = directory + file_name;
  QuotePick pick;
  std::uint64_t count = 0;
  {
    platform::TextReader file(path, kOpenForCount);
    if (show_title) {
      pick.title = file.ReadLine(kReadTitle);
    } else {
      file.SkipLine(kReadTitle);  // shown nowhere, so never held
    }
    // The first line after the title is read without a test for the end.
    file.SkipLine(kCountQuotations);
    count = 1 + file.SkipLines(UINT64_MAX, kCountQuotations);
  }
  const std::uint64_t chosen_line = platform::ScaleToCount(source.Draw(), count) + 2;
  platform::TextReader file(path, kOpenForPick);
  if (file.SkipLines(chosen_line - 1, kReadUpToPick) < chosen_line - 1) {
    // The file lost lines since they were counted.
    throw platform::Failure(platform::msg::kInputPastEnd, kReadUpToPick);
  }
  pick.quote = file.ReadLine(kReadUpToPick);
  return pick;
}

}  // namespace quotes
