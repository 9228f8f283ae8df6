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
using platform::Site;

constexpr Site kOpenForCount{platform::kStartupModule, 0x0501};
constexpr Site kCountLines{platform::kStartupModule, 0x0502};
constexpr Site kCheckTarget{platform::kStartupModule, 0x0503};
constexpr Site kCheckSize{platform::kStartupModule, 0x0504};
constexpr Site kOpenForIndex{platform::kStartupModule, 0x0505};
constexpr Site kCreateOutput{platform::kStartupModule, 0x0506};
constexpr Site kIndexPass{platform::kStartupModule, 0x0507};
constexpr Site kOpenForData{platform::kStartupModule, 0x0508};
constexpr Site kDataPass{platform::kStartupModule, 0x0509};
constexpr Site kCheckWrittenSize{platform::kStartupModule, 0x050A};

void PutInt16(std::string& out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out += static_cast<char>(bits & 0xFF);
  out += static_cast<char>(bits >> 8);
}

void PutInt32(std::string& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) {
    out += static_cast<char>((bits >> shift) & 0xFF);
  }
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
      : progress_(progress), half_steps_(2 * lines) {}
  void Step(std::int64_t done) {
    const std::int64_t percentage = 100 * done / half_steps_;
    if (percentage > last_shown_) {
      last_shown_ = percentage;
      if (progress_.percent_shown) {
        progress_.percent_shown(static_cast<int>(percentage));
      }
    }
  }

 private:
  const ConvertProgress& progress_;
  std::int64_t half_steps_;
  std::int64_t last_shown_ = 0;
};

// What a pass has seen of the source so far, against what the format holds.
struct Measurements {
  std::int64_t lines = 0;
  std::int64_t longest_line = 0;
  std::int64_t total_bytes = 0;

  void TakeLine(std::int64_t length) {
    total_bytes += length;
    longest_line = length > longest_line ? length : longest_line;
  }
  bool Fit() const { return FitsBinaryFormat(lines, longest_line, total_bytes); }
};

// The count pass. It measures the whole source before anything is written, so
// that a target naming the source or a source too large for the format is
// refused while an earlier binary file is still untouched.
Measurements CountPass(const std::string& text_path, const std::string& binary_path) {
  platform::TextReader text(text_path, kOpenForCount);
  if (SameFile(text_path, binary_path)) {
    throw Failure(platform::msg::kFileAlreadyOpen, kCheckTarget);
  }
  Measurements measured;
  while (!text.AtEnd(kCountLines)) {
    ++measured.lines;
    measured.TakeLine(static_cast<std::int64_t>(text.SkipLine(kCountLines)));
    if (!measured.Fit()) {
      throw Failure(platform::msg::kOverflow, kCheckSize);
    }
  }
  return measured;
}

// The index pass: the length of each counted line, which fixes where every
// line will stand.
std::vector<std::int64_t> IndexPass(platform::TextReader& text, std::int64_t lines,
                                    PercentageShower& shower) {
  std::vector<std::int64_t> lengths;
  lengths.reserve(static_cast<std::size_t>(lines));
  for (std::int64_t i = 1; i <= lines; ++i) {
    lengths.push_back(static_cast<std::int64_t>(text.SkipLine(kIndexPass)));
    shower.Step(i);
  }
  return lengths;
}

// The data pass: each counted line, scrambled, behind the index. It returns
// the lengths it wrote, which differ from the index pass's only when the
// source changed in between; the format is checked again for that case.
std::vector<std::int64_t> DataPass(platform::TextReader& text, platform::ReplacementFile& out,
                                   std::int64_t lines, PercentageShower& shower) {
  std::vector<std::int64_t> lengths;
  lengths.reserve(static_cast<std::size_t>(lines));
  Measurements written{.lines = lines};
  std::string scrambled;
  for (std::int64_t i = 1; i <= lines; ++i) {
    scrambled = text.ReadLine(kDataPass);
    const auto length = static_cast<std::int64_t>(scrambled.size());
    written.TakeLine(length);
    if (!written.Fit()) {
      throw Failure(platform::msg::kOverflow, kCheckWrittenSize);
    }
    lengths.push_back(length);
    EncodeLine(scrambled, kStartValue);
    out.Write(scrambled);
    shower.Step(lines + i);
  }
  return lengths;
}

// The front of a binary quote file: the header text, the count and one index
// entry for each line of these lengths, the lines standing one after another
// behind the index.
std::string HeaderAndIndex(const std::vector<std::int64_t>& lengths) {
  const auto lines = static_cast<std::int64_t>(lengths.size());
  std::string bytes(kBinaryHeaderText);
  PutInt16(bytes, static_cast<std::int16_t>(lines));
  std::int64_t position = IndexEntryPosition(lines + 1);
  for (const std::int64_t length : lengths) {
    PutInt32(bytes, static_cast<std::int32_t>(position));
    PutInt16(bytes, static_cast<std::int16_t>(length));
    position += length;
  }
  return bytes;
}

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
                     const ConvertProgress& progress, platform::ReplacementRules rules) {
  const Measurements measured = CountPass(text_path, binary_path);
  if (progress.counted) {
    progress.counted(measured.lines);
  }

  std::optional<platform::TextReader> text(std::in_place, text_path, kOpenForIndex);
  platform::ReplacementFile out(binary_path, kCreateOutput, platform::Durability::Synced, rules);
  if (progress.writing_started) {
    progress.writing_started();
  }
  PercentageShower shower(progress, measured.lines);
  // The count pass measured the file to be: the header, the index, the lines.
  out.Reserve(static_cast<std::uint64_t>(IndexEntryPosition(measured.lines + 1) - 1 +
                                         measured.total_bytes));
  const std::vector<std::int64_t> indexed = IndexPass(*text, measured.lines, shower);
  out.Write(HeaderAndIndex(indexed));

  text.emplace(text_path, kOpenForData);
  const std::vector<std::int64_t> written = DataPass(*text, out, measured.lines, shower);
  text.reset();
  if (written != indexed) {
    // The source changed between the passes: the index follows the lines
    // that were written, so the file stays true to itself.
    out.WriteAt(0, HeaderAndIndex(written));
  }
  out.Commit();
  if (progress.finished) {
    progress.finished();
  }
}

bool FailedOnBinaryFile(const Failure& failure) {
  return failure.site().module == kCreateOutput.module &&
         failure.site().address == kCreateOutput.address;
}

}  // namespace quotes
