// Readable names for table cases in test listings: GoogleTest prints a case
// through PrintTo, found next to the case's type; every table case here has a
// `name`. Bytes that a listing should not carry are shown as \xNN.
#pragma once

#include <cstdio>
#include <ostream>
#include <string_view>

namespace testing_support {

inline void PrintPrintable(std::string_view text, std::ostream* os) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      *os << c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      *os << escaped;
    }
  }
}

template <class Case>
requires requires(const Case& c) {
  std::string_view(c.name);
}
void PrintTo(const Case& c, std::ostream* os) {
  PrintPrintable(c.name, os);
}

}  // namespace testing_support
