#include "quotes/converter.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/failure.h"
#include "platform/names.h"
#include "platform/replacement_file.h"
#include "platform/text_file.h"
#include "quotes/binary_quote_file.h"
#include "quotes/line_scrambler.h"

namespace quotes {
namespace {

using platform::Failure;
using platform::Module;
using platform::Site;

constexpr Site kOpenForCount{Module::Startup, 0x0501};
constexpr Site kCountLines{Module::Startup, 0x0502};
constexpr Site kCheckTarget{Module::Startup, 0x0503};
constexpr Site kCheckSize{Module::Startup, 0x0504};
constexpr Site kOpenForIndex{Module::Startup, 0x0505};
constexpr Site kCreateOutput{Module::Startup, 0x0506};
constexpr Site kIndexPass{Module::Startup, 0x0507};
constexpr Site kOpenForData{Module::Startup, 0x0508};
constexpr Site kDataPass{Module::Startup, 0x0509};
constexpr Site kCheckWrittenSize{Module::Startup, 0x050A};

void Put(platform::ReplacementFile& out, const char* bytes, std::size_t size) {
  out.Write(bytes, size);
}
void Put(std::string& out, const char* bytes, std::size_t size) {
  out.append(bytes, size);
}

template <class Sink>
void PutInt16(Sink& out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  const char bytes[2] = {static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
  Put(out, bytes, sizeof bytes);
}

template <class Sink>
void PutInt32(Sink& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  const char bytes[4] = {static_cast<char>(bits & 0xFF), static_cast<char>((bits >> 8) & 0xFF),
                         static_cast<char>((bits >> 16) & 0xFF),
                         static_cast<char>((bits >> 24) & 0xFF)};
  Put(out, bytes, sizeof bytes);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (platform::EqualIgnoringCase(a, b)) {
    return true;
  }
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Shows each percentage once, only when it rises above the last one shown.
class PercentageShower {
 public:
  PercentageShower(const ConvertProgress& progress, std::int64_t lines)
      : progress_(progress), halfSteps_(2 * lines) {}
  void Step(std::int64_t done) {
    const std::int64_t percentage = 100 * done / halfSteps_;
    if (percentage > lastShown_) {
      lastShown_ = percentage;
      if (progress_.percent_shown) {
        progress_.percent_shown(static_cast<int>(percentage));
      }
    }
  }

 private:
  const ConvertProgress& progress_;
  std::int64_t halfSteps_;
  std::int64_t lastShown_ = 0;
};

}  // namespace

bool FitsBinaryFormat(std::int64_t lines, std::int64_t longest_line, std::int64_t total_bytes) {
  if (lines > kMaxLines || longest_line > kMaxLineLength) {
    return false;
  }
  // The first byte after the index; a last line of length 0 stands there
  // when the data is empty, so it must fit as well.
  const std::int64_t first_data_position = IndexEntryPosition(lines + 1);
  const std::int64_t last_position =
      total_bytes > 0 ? first_data_position + total_bytes - 1 : first_data_position;
  return last_position <= kMaxPosition;
}

void ConvertToBinary(const std::string& text_path, const std::string& binary_path,
                     const ConvertProgress& progress) {
  // Count pass, which also measures what the format must hold.
  std::int64_t lines = 0;
  std::int64_t longest_line = 0;
  std::int64_t total_bytes = 0;
  {
    platform::TextReader text(text_path, kOpenForCount);
    if (SameFile(text_path, binary_path)) {
      throw Failure(platform::msg::kFileAlreadyOpen, kCheckTarget);
    }
    while (!text.AtEnd(kCountLines)) {
      const auto length = static_cast<std::int64_t>(text.SkipLine(kCountLines));
      ++lines;
      total_bytes += length;
      if (length > longest_line) {
        longest_line = length;
      }
      if (!FitsBinaryFormat(lines, longest_line, total_bytes)) {
        throw Failure(platform::msg::kOverflow, kCheckSize);
      }
    }
  }

  // Index pass.
  std::optional<platform::TextReader> text(std::in_place, text_path, kOpenForIndex);
  platform::ReplacementFile out(binary_path, kCreateOutput);
  if (progress.writing_started) {
    progress.writing_started();
  }
  PercentageShower shower(progress, lines);
  // The count pass measured the file to be: the header, the index, the lines.
  out.Reserve(static_cast<std::uint64_t>(IndexEntryPosition(lines + 1) - 1 + total_bytes));
  out.Write(kBinaryHeaderText);
  PutInt16(out, static_cast<std::int16_t>(lines));
  // What the index says of each line, kept so that the data pass can tell
  // whether the source changed under it (at most kMaxLines entries).
  std::vector<std::int64_t> lengths;
  lengths.reserve(static_cast<std::size_t>(lines));
  std::int64_t position = IndexEntryPosition(lines + 1);
  for (std::int64_t i = 1; i <= lines; ++i) {
    PutInt32(out, static_cast<std::int32_t>(position));
    const auto length = static_cast<std::int64_t>(text->SkipLine(kIndexPass));
    PutInt16(out, static_cast<std::int16_t>(length));
    lengths.push_back(length);
    position += length;
    shower.Step(i);
  }

  // Data pass.
  text.reset();
  text.emplace(text_path, kOpenForData);
  std::string scrambled;
  bool index_agrees = true;
  longest_line = 0;
  total_bytes = 0;
  for (std::int64_t i = 1; i <= lines; ++i) {
    scrambled = text->ReadLine(kDataPass);
    const auto length = static_cast<std::int64_t>(scrambled.size());
    longest_line = length > longest_line ? length : longest_line;
    total_bytes += length;
    if (!FitsBinaryFormat(lines, longest_line, total_bytes)) {
      throw Failure(platform::msg::kOverflow, kCheckWrittenSize);
    }
    if (length != lengths[static_cast<std::size_t>(i - 1)]) {
      index_agrees = false;
      lengths[static_cast<std::size_t>(i - 1)] = length;
    }
    EncodeLine(scrambled, kStartValue);
    out.Write(scrambled);
    shower.Step(lines + i);
  }
  text.reset();
  if (!index_agrees) {
    // The source changed between the passes: the index follows the lines
    // that were written, so the file stays true to itself.
    std::string index;
    position = IndexEntryPosition(lines + 1);
    for (const std::int64_t length : lengths) {
      PutInt32(index, static_cast<std::int32_t>(position));
      PutInt16(index, static_cast<std::int16_t>(length));
      position += length;
    }
    out.WriteAt(static_cast<std::uint64_t>(IndexEntryPosition(1) - 1), index);
  }
  out.Commit();
  if (progress.finished) {
    progress.finished();
  }
}

}  // namespace quotes
