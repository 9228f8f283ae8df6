#include "quotes/binary_quote_file.h"

#include "platform/binary_file.h"
#include "quotes/line_scrambler.h"

namespace quotes {
namespace {

using platform::Failure;
using platform::Site;

constexpr Site kOpen{platform::kStartupModule, 0x0301};
constexpr Site kReadCount{platform::kStartupModule, 0x0302};
constexpr Site kReadTitleEntry{platform::kStartupModule, 0x0303};
constexpr Site kSeekTitle{platform::kStartupModule, 0x0304};
constexpr Site kReadTitle{platform::kStartupModule, 0x0305};
constexpr Site kCheckCount{platform::kStartupModule, 0x0306};
constexpr Site kSeekEntry{platform::kStartupModule, 0x0307};
constexpr Site kReadEntry{platform::kStartupModule, 0x0308};
constexpr Site kSeekQuote{platform::kStartupModule, 0x0309};
constexpr Site kReadQuote{platform::kStartupModule, 0x030A};

// Moves to the line an index entry points at and reads it, decoded. The
// entry's position and length have just been read from the index.
std::string ReadLineAt(platform::BinaryFile& file, std::int32_t position, std::int16_t length,
                       Site seek_site, Site read_site) {
  file.Seek(position, seek_site);
  if (length < 0) {
    throw Failure(platform::msg::kIllegalFunctionCall, read_site);
  }
  std::string line = file.ReadString(static_cast<std::size_t>(length), read_site);
  return DecodeLine(line, kStartValue);
}

}  // namespace

QuotePick ReadBinQuote(const std::string& directory, const std::string& file_name, bool show_title,
                       platform::UniformSource& source) {
  platform::BinaryFile file(directory + file_name, kOpen);
  QuotePick pick;
  file.Seek(kCountPosition, kReadCount);
  const std::int16_t count = file.ReadInt16(kReadCount);
  if (show_title) {
    // Entry 1 follows the count directly.
    const std::int32_t position = file.ReadInt32(kReadTitleEntry);
    const std::int16_t length = file.ReadInt16(kReadTitleEntry);
    pick.title = ReadLineAt(file, position, length, kSeekTitle, kReadTitle);
  }
  // A title and no quotation is the text file's "nothing after the title";
  // a count of 0 or below (what the converter writes for an empty text file,
  // or a damaged field) leaves no entry to move to.
  if (count == 1) {
    throw Failure(platform::msg::kInputPastEnd, kCheckCount);
  }
  if (count < 1) {
    throw Failure(platform::msg::kBadRecordNumber, kCheckCount);
  }
  const std::int64_t quotations = count - 1;
  const std::int64_t chosen =
      static_cast<std::int64_t>(platform::ScaleToCount(source.Draw(), quotations)) + 1;
  file.Seek(IndexEntryPosition(chosen + 1), kSeekEntry);
  const std::int32_t position = file.ReadInt32(kReadEntry);
  const std::int16_t length = file.ReadInt16(kReadEntry);
  pick.quote = ReadLineAt(file, position, length, kSeekQuote, kReadQuote);
  return pick;
}

}  // namespace quotes
