// The text line reader over arbitrary bytes, checked line by line against a
// plain model of the line rules. A high first input byte pushes the rest of the
// input to straddle the reader's buffer boundary, where a line end split over
// two reads is easiest to get wrong.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/failure.h"
#include "platform/text_file.h"

namespace {

constexpr platform::Site kSite{platform::kStartupModule, 0x0F00};
constexpr std::size_t kReaderBuffer = 128 * 1024;

// The lines the rules give for `bytes`: data ends at byte 26, NULs are not
// there, a CR ends a line and takes one LF right after it, any other LF is
// data and so is a CR right after such a LF.
std::vector<std::string> ModelLines(const std::string& bytes) {
  std::string data;
  for (char c : bytes) {
    if (c == 26)
      break;
    if (c != 0)
      data.push_back(c);
  }
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < data.size()) {
    std::string line;
    while (i < data.size()) {
      char c = data[i++];
      if (c == '\r') {
        if (i < data.size() && data[i] == '\n')
          ++i;
        break;
      }
      line.push_back(c);
      if (c == '\n' && i < data.size() && data[i] == '\r')
        line.push_back(data[i++]);
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const std::uint8_t shift = input.Byte();
  const std::uint8_t skip_mask = input.Byte();
  std::string bytes;
  if (shift >= 0xF0) {
    // Filler of plain letters (and the odd NUL) so that the interesting bytes
    // start up to 16 bytes before the end of the first buffer. Rare, because
    // a buffer's worth of bytes costs time on every run.
    bytes.assign(kReaderBuffer - (shift - 0xEF), 'x');
    if (shift & 1)
      bytes[bytes.size() / 2] = '\0';
  }
  bytes += input.Rest();
  const std::string path = fuzz::WriteScratchFile("LINES.DAT", bytes);
  const std::vector<std::string> expected = ModelLines(bytes);

  platform::TextReader reader(path, kSite);
  std::size_t index = 0;
  while (!reader.AtEnd(kSite)) {
    if (index >= expected.size())
      fuzz::Finding("reader gives more lines than the rules");
    const bool skip = (skip_mask >> (index % 8)) & 1;
    if (skip) {
      if (reader.SkipLine(kSite) != expected[index].size())
        fuzz::Finding("SkipLine length differs from the rules, line " + std::to_string(index));
    } else if (reader.ReadLine(kSite) != expected[index]) {
      fuzz::Finding("ReadLine differs from the rules, line " + std::to_string(index));
    }
    ++index;
  }
  if (index != expected.size())
    fuzz::Finding("reader gives fewer lines than the rules");
  try {
    reader.ReadLine(kSite);
    fuzz::Finding("a read past the last line succeeded");
  } catch (const platform::Failure& failure) {
    if (std::string(failure.what()) != platform::msg::kInputPastEnd)
      fuzz::Finding(std::string("a read past the end failed with ") + failure.what());
  }
  return 0;
}
