#include "quotes/line_scrambler.h"

namespace quotes {

void EncodeBytes(std::span<char> bytes, std::int16_t startValue) {
  unsigned chaining = static_cast<unsigned>(startValue) & 0xFFu;
  for (char& byte : bytes) {
    const unsigned plain = static_cast<unsigned char>(byte);
    byte = static_cast<char>(static_cast<unsigned char>((plain + chaining) & 0xFFu));
    chaining = plain;
  }
}

void DecodeBytes(std::span<char> bytes, std::int16_t startValue) {
  unsigned chaining = static_cast<unsigned>(startValue) & 0xFFu;
  for (char& byte : bytes) {
    const unsigned scrambled = static_cast<unsigned char>(byte);
    const unsigned plain = (scrambled - chaining) & 0xFFu;
    byte = static_cast<char>(static_cast<unsigned char>(plain));
    chaining = plain;
  }
}

std::string& EncodeLine(std::string& line, std::int16_t startValue) {
  EncodeBytes(line, startValue);
  return line;
}

std::string& DecodeLine(std::string& line, std::int16_t startValue) {
  DecodeBytes(line, startValue);
  return line;
}

}  // namespace quotes
