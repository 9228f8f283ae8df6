// Shared by the quote-file tests: sources that draw what the test wants, and
// a reader of binary quote files written independently of the readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/random_pick.h"

namespace testing_support {

// Draws the given numbers in turn, then starts over.
class ScriptedSource final : public platform::UniformSource {
 public:
  explicit ScriptedSource(std::vector<double> draws) : draws_(std::move(draws)) {}
  double Draw() override {
    const double r = draws_[next_ % draws_.size()];
    ++next_;
    return r;
  }
  std::size_t draws() const { return next_; }

 private:
  std::vector<double> draws_;
  std::size_t next_ = 0;
};

// (i + 0.5) / n for i = 0 .. n-1: every stratum of [0, 1) once.
inline std::vector<double> EvenlySpreadDraws(int n) {
  std::vector<double> draws;
  for (int i = 0; i < n; ++i) {
    draws.push_back((i + 0.5) / n);
  }
  return draws;
}

inline std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
  }
  return static_cast<std::int32_t>(v);
}

inline std::int16_t Int16At(const std::string& bytes, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[offset]) |
                                   (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

struct IndexEntry {
  std::int32_t position;
  std::int16_t length;
  bool operator==(const IndexEntry&) const = default;
};

inline std::vector<IndexEntry> IndexOf(const std::string& bytes) {
  std::vector<IndexEntry> entries;
  const int count = Int16At(bytes, 22);
  for (int j = 0; j < count; ++j) {
    entries.push_back({Int32At(bytes, 24 + 6 * j), Int16At(bytes, 28 + 6 * j)});
  }
  return entries;
}

inline void PutInt16(std::string& bytes, std::int16_t v) {
  bytes += static_cast<char>(v & 0xFF);
  bytes += static_cast<char>((v >> 8) & 0xFF);
}

inline void PutInt32(std::string& bytes, std::int32_t v) {
  for (int i = 0; i < 4; ++i) {
    bytes += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  }
}

// A binary quote file built by hand from already scrambled lines.
inline std::string HandBuiltBinaryFile(const std::vector<std::string>& scrambled_lines,
                                       const std::string& header = "Quote Binary File 1.20") {
  std::string bytes = header;
  PutInt16(bytes, static_cast<std::int16_t>(scrambled_lines.size()));
  std::int32_t position = 25 + 6 * static_cast<std::int32_t>(scrambled_lines.size());
  for (const auto& line : scrambled_lines) {
    PutInt32(bytes, position);
    PutInt16(bytes, static_cast<std::int16_t>(line.size()));
    position += static_cast<std::int32_t>(line.size());
  }
  for (const auto& line : scrambled_lines) {
    bytes += line;
  }
  return bytes;
}

// strfile's index of a cookie file: the header in big-endian words, the
// delimiter, then the offsets as given (each cookie's start, then the end).
inline std::string StrfileIndexOf(const std::vector<std::uint32_t>& offsets, std::uint32_t flags,
                                  char delimiter = '%', std::uint32_t version = 2) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes += static_cast<char>((value >> shift) & 0xFF);
    }
  };
  put(version);
  put(static_cast<std::uint32_t>(offsets.size() - 1));
  put(18);
  put(1);
  put(flags);
  bytes += delimiter;
  bytes += std::string(3, '\0');
  for (const std::uint32_t offset : offsets) {
    put(offset);
  }
  return bytes;
}

// A cookie file of these cookies, each followed by a line holding "%", and
// its index, as strfile writes them.
struct CookieFileBytes {
  std::string file;
  std::string index;
};
inline CookieFileBytes CookieFileOf(const std::vector<std::string>& cookies) {
  CookieFileBytes bytes;
  std::vector<std::uint32_t> offsets;
  for (const std::string& cookie : cookies) {
    offsets.push_back(static_cast<std::uint32_t>(bytes.file.size()));
    bytes.file += cookie + "\n%\n";
  }
  offsets.push_back(static_cast<std::uint32_t>(bytes.file.size()));
  bytes.index = StrfileIndexOf(offsets, 0);
  return bytes;
}

}  // namespace testing_support
