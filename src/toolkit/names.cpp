/*
 * Compares lengths first, then bytes, cast to unsigned so that non-ASCII bytes keep values from
 * 128 to 255.
 */
#include "toolkit/names.h"

namespace toolkit {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(static_cast<unsigned char>(a[i])) !=
        LowerAscii(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace toolkit
