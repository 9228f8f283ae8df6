// The converter's round trip: whatever text bytes convert must come back
// through the binary reader as exactly the lines the text reader gives, in a
// file laid out as the index promises, with the progress shown in order. A
// file the converter refuses must leave no binary file behind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/random_pick.h"
#include "platform/text_file.h"
#include "quotes/binary_quote_file.h"
#include "quotes/converter.h"

namespace {

constexpr platform::Site kSite{platform::kStartupModule, 0x0F10};

// Returns the same r for each draw, so the caller decides which entry ReadBinQuote picks.
class FixedSource final : public platform::UniformSource {
 public:
  explicit FixedSource(double r) : r_(r) {}
  double Draw() override { return r_; }

 private:
  double r_;
};

// Gives the reference lines, title first, against which the converted file is later compared byte
// for byte.
std::vector<std::string> TextReaderLines(const std::string& path) {
  std::vector<std::string> lines;
  platform::TextReader reader(path, kSite);
  while (!reader.AtEnd(kSite))
    lines.push_back(reader.ReadLine(kSite));
  return lines;
}

// A file that cannot be opened comes back as an empty string, which the size check in CheckLayout
// then reports, since even zero lines take 24 bytes.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian: the bytes 2C 01 with width 2 give 0x012C, or 300. There is no bounds check, so
// offset + width must stay within `bytes`.
std::uint32_t Le(const std::string& bytes, std::size_t offset, int width) {
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i)
    v = (v << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  return v;
}

// Adds to each byte the plain byte before it, modulo 256, starting from 90. "AB" (65, 66) becomes
// 155, 131. The key is taken from the plain text, not from the scrambled output.
std::string Scrambled(const std::string& plain) {
  std::string out = plain;
  unsigned k = 90;
  for (auto& c : out) {
    unsigned p = static_cast<std::uint8_t>(c);
    c = static_cast<char>((p + k) & 0xFF);
    k = p;
  }
  return out;
}

void CheckLayout(const std::string& file, const std::vector<std::string>& lines) {
  const std::size_t n = lines.size();
  // 22 bytes of header text and a two-byte count, then six bytes per index entry: a four-byte
  // position and a two-byte length. Two lines of 3 and 5 bytes make 24 + 12 + 8 = 44.
  std::size_t expected_size = 24 + 6 * n;
  for (const auto& line : lines)
    expected_size += line.size();
  if (file.size() != expected_size)
    fuzz::Finding("binary file size differs from its lines");
  if (file.compare(0, 22, "Quote Binary File 1.20") != 0)
    fuzz::Finding("header text differs");
  if (Le(file, 22, 2) != n)
    fuzz::Finding("count differs from the number of lines");
  // Positions count from 1, so with two lines the first text is at position 37, which is offset
  // 36.
  std::uint32_t position = static_cast<std::uint32_t>(25 + 6 * n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t entry = 24 + 6 * j;
    if (Le(file, entry, 4) != position)
      fuzz::Finding("index position is not contiguous");
    if (Le(file, entry + 4, 2) != lines[j].size())
      fuzz::Finding("index length differs");
    if (file.compare(position - 1, lines[j].size(), Scrambled(lines[j])) != 0)
      fuzz::Finding("stored line is not the scrambled text line");
    // An empty line adds nothing, so its entry shares its position with the next one.
    position += static_cast<std::uint32_t>(lines[j].size());
  }
}

// Needs at least two lines: entry 0 is the title and is never picked, and the draw is divided by n
// - 1.
void CheckReadBack(const std::vector<std::string>& lines) {
  const std::size_t n = lines.size();
  // Every entry when there are few, else a spread of them with both ends.
  const std::size_t step = n <= 40 ? 1 : n / 32;
  for (std::size_t j = 1; j < n; j += step) {
    // Each step tests both ends of its stretch. With n = 100 the step is 3, giving 1, 3, 4, 6 and
    // so on up to 97, 99. For entry 2 of n = 5, r is 1.5 / 4 = 0.375, inside the second quarter.
    for (std::size_t pick_entry : {j, j + step - 1 < n ? j + step - 1 : n - 1}) {
      // r in the middle of the pick's share of [0, 1).
      FixedSource source((static_cast<double>(pick_entry - 1) + 0.5) / static_cast<double>(n - 1));
      const bool show_title = pick_entry == 1;
      quotes::QuotePick pick =
          quotes::ReadBinQuote(fuzz::ScratchDirectory(), "ROUND.BIN", show_title, source);
      if (pick.quote != lines[pick_entry])
        fuzz::Finding("read-back quotation differs");
      if (show_title && pick.title != lines[0])
        fuzz::Finding("read-back title differs");
    }
  }
}

void CheckProgress(const std::vector<int>& shown, int started_calls, int finished_calls,
                   std::size_t n) {
  if (started_calls != 1 || finished_calls != 1)
    fuzz::Finding("writing_started / finished not called exactly once");
  // Starting from 0 makes a shown 0 a finding, as is any repeated percentage.
  int last = 0;
  for (int p : shown) {
    if (p <= last || p > 100)
      fuzz::Finding("percentage out of order or range");
    last = p;
  }
  if (n > 0 && last != 100)
    fuzz::Finding("progress does not end at 100");
  if (n == 0 && !shown.empty())
    fuzz::Finding("progress shown for an empty file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t repeat = input.Byte();
  std::string text(input.Rest());
  // A high first byte repeats the text, to reach long lines and many lines.
  if (repeat >= 0xF0) {
    // Appending a fixed copy keeps growth linear: 0xF0 adds 16 copies and 0xFF adds 256.
    std::string once = text;
    for (int i = 0; i < (repeat - 0xEF) * 16; ++i)
      text += once;
  }
  const std::string text_path = fuzz::WriteScratchFile("ROUND.DAT", text);
  // A file left by an earlier input is removed first, or the check after a refusal would mistake
  // it for this run's output.
  const std::string binary_path = fuzz::ScratchDirectory() + "ROUND.BIN";
  ::unlink(binary_path.c_str());
  const std::vector<std::string> lines = TextReaderLines(text_path);

  std::vector<int> shown;
  int started = 0, finished = 0;
  quotes::ConvertProgress progress;
  progress.writing_started = [&] {
    if (!shown.empty())
      fuzz::Finding("percentage before writing started");
    ++started;
  };
  progress.percent_shown = [&](int p) { shown.push_back(p); };
  progress.finished = [&] { ++finished; };

  bool too_long = false;
  for (const auto& line : lines)
    too_long |= line.size() > 32767;
  // Count and length are two-byte fields read back as signed, so 32767 is the largest either can
  // hold. The title counts as a line.
  const bool outside_format = too_long || lines.size() > 32767;
  try {
    quotes::ConvertToBinary(text_path, binary_path, progress);
  } catch (const platform::Failure& failure) {
    // Refusing is fine only for what the format cannot hold.
    if (!outside_format)
      fuzz::Finding(std::string("converter failed on a convertible file: ") + failure.what());
    if (::access(binary_path.c_str(), F_OK) == 0)
      fuzz::Finding("a refused conversion left a binary file behind");
    return 0;
  }
  if (outside_format)
    fuzz::Finding("converter wrote lines the format cannot hold");
  CheckProgress(shown, started, finished, lines.size());
  CheckLayout(Slurp(binary_path), lines);
  if (lines.size() >= 2)
    CheckReadBack(lines);
  return 0;
}
