/*
 * Assembles a collection as header, line count, index and scrambled texts, using the little-endian
 * append helpers; the Put helpers overwrite fields in finished bytes so that tests can damage
 * them.
 */
#include "binary_collection.h"

namespace reliability {

// The key for each byte is the plain byte before it, starting from 90 for every line. "AB" (65,
// 66) becomes 155, 131.
std::string Scramble(const std::string& plain) {
  std::string out = plain;
  unsigned k = kScramblerStart;
  for (auto& c : out) {
    unsigned p = static_cast<unsigned char>(c);
    c = static_cast<char>((p + k) & 0xFF);
    k = p;
  }
  return out;
}

std::string Unscramble(const std::string& stored) {
  std::string out = stored;
  unsigned k = kScramblerStart;
  for (auto& c : out) {
    // The key is again the recovered plain byte, and the mask wraps negative differences: 10 - 90
    // gives 176.
    unsigned p = (static_cast<unsigned char>(c) - k) & 0xFF;
    c = static_cast<char>(p);
    k = p;
  }
  return out;
}

void AppendLe16(std::string& bytes, std::int16_t value) {
  auto v = static_cast<std::uint16_t>(value);
  bytes.push_back(static_cast<char>(v & 0xFF));
  bytes.push_back(static_cast<char>(v >> 8));
}

void AppendLe32(std::string& bytes, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i)
    bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutLe16(std::string& bytes, std::size_t offset, std::int16_t value) {
  std::string field;
  AppendLe16(field, value);
  bytes.replace(offset, 2, field);
}

void PutLe32(std::string& bytes, std::size_t offset, std::int32_t value) {
  std::string field;
  AppendLe32(field, value);
  bytes.replace(offset, 4, field);
}

std::string BinaryCollection(const std::vector<std::string>& lines) {
  std::string bytes = kBinaryHeader;
  auto count = static_cast<std::int16_t>(lines.size());
  AppendLe16(bytes, count);
  // Positions count from 1. The header takes 22 bytes, the count 2 and each entry 6, so with two
  // lines the first text starts at 37.
  std::int32_t position = 25 + 6 * static_cast<std::int32_t>(lines.size());
  for (const auto& line : lines) {
    AppendLe32(bytes, position);
    AppendLe16(bytes, static_cast<std::int16_t>(line.size()));
    position += static_cast<std::int32_t>(line.size());
  }
  for (const auto& line : lines)
    bytes += Scramble(line);
  return bytes;
}

}  // namespace reliability
