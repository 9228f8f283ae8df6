// Builds binary quote files byte by byte, independently of the program's own
// converter, so that tests can hand the reader well-formed and hostile files
// alike and know exactly what a correct reader returns for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reliability {

inline constexpr int kScramblerStart = 90;
inline constexpr const char* kBinaryHeader = "Quote Binary File 1.20";

std::string Scramble(const std::string& plain);
std::string Unscramble(const std::string& stored);

void AppendLe16(std::string& bytes, std::int16_t value);
void AppendLe32(std::string& bytes, std::int32_t value);
void PutLe16(std::string& bytes, std::size_t offset, std::int16_t value);
void PutLe32(std::string& bytes, std::size_t offset, std::int32_t value);

// The file the converter writes for these lines (title first).
std::string BinaryCollection(const std::vector<std::string>& lines);

// The 0-based offset of index entry j (1-based), as the file lays it out.
inline std::size_t IndexEntryOffset(int j) {
  return 24 + 6 * static_cast<std::size_t>(j - 1);
}

}  // namespace reliability
