// What the fuzz targets share: a scratch directory of their own for the files
// they hand the program, and a stop that libFuzzer records as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// A directory made once per process, with its trailing '/'.
const std::string& ScratchDirectory();

// Writes `bytes` to ScratchDirectory() + name, replacing what was there.
std::string WriteScratchFile(const std::string& name, std::string_view bytes);

// Reports a broken promise and aborts, which libFuzzer saves as a crash.
[[noreturn]] void Finding(const std::string& what);

// Reads the fuzz input front to back.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
  std::string_view Rest() {
    std::string_view rest(reinterpret_cast<const char*>(data_) + position_, size_ - position_);
    position_ = size_;
    return rest;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace fuzz
