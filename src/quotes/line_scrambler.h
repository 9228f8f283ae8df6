// The scramble that keeps a binary quote file from reading as plain text.
// Each byte is stored as itself plus the plain byte before it (the start value
// for the first byte), modulo 256; a line keeps its length.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quotes {

// The chaining value every line starts from. Fixed for all time: binary quote
// files written by one build are read by every other.
inline constexpr std::int16_t kStartValue = 90;

// Scrambles `line` in place and returns it.
std::string& EncodeLine(std::string& line, std::int16_t start_value);
// Restores a scrambled `line` in place and returns it.
std::string& DecodeLine(std::string& line, std::int16_t start_value);

void EncodeBytes(std::span<char> bytes, std::int16_t start_value);
void DecodeBytes(std::span<char> bytes, std::int16_t start_value);

}  // namespace quotes
