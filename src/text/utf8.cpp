#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace text {

std::size_t Utf8SequenceAt(std::string_view bytes, std::size_t i, char32_t* out) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    *out = b0;
    return 1;
  }
  std::size_t length;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size())
    return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  *out = cp;
  return length;
}

bool IsValidUtf8(std::string_view bytes) {
  // Most text is ASCII: sixteen bytes at a time while no byte has its high
  // bit set, then the sequences one by one until the next block is ASCII.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  char32_t cp;
  std::size_t i = 0;
  while (i < size) {
    while (size - i >= 16) {
      std::uint64_t first;
      std::uint64_t second;
      std::memcpy(&first, data + i, 8);
      std::memcpy(&second, data + i + 8, 8);
      if (((first | second) & kHighBits) != 0) {
        break;
      }
      i += 16;
    }
    // A block's worth (or the tail) byte by byte; a sequence begun inside it
    // may reach past its end.
    const std::size_t block_end = std::min(size, i + 16);
    while (i < block_end) {
      if (static_cast<unsigned char>(data[i]) < 0x80) {
        ++i;
        continue;
      }
      const std::size_t length = Utf8SequenceAt(bytes, i, &cp);
      if (length == 0) {
        return false;
      }
      i += length;
    }
  }
  return true;
}

}  // namespace text
