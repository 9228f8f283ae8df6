// File names matched without regard to the case of ASCII letters, the way the
// program has always named its files (QUOTE.FIL, Quote.fil and quote.fil are
// one file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/failure.h"

namespace platform {

// a to z as A to Z; every other byte as it stands.
inline unsigned char FoldCase(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Listing order: ASCII letters compared without regard to case, other bytes by
// value; names that differ only in case fall back to byte order.
bool ListingOrderLess(std::string_view a, std::string_view b);

// `*` matches any run of bytes, `?` exactly one; letters match without regard
// to case. One pattern, no `;`.
bool MatchesPattern(std::string_view name, std::string_view pattern);

// True when `name` matches one of the `;`-separated patterns.
bool MatchesAnyPattern(std::string_view name, std::string_view patterns);

// The existing path that `path` names: the exact name when it exists,
// otherwise, component by component, the first directory entry in byte order
// that matches without regard to case. Empty when nothing matches. A
// directory that exists but cannot be listed fails at `site` with the
// system's reason, rather than passing for one without the name.
std::optional<std::string> FindIgnoringCase(const std::string& path, Site site);

// The path under which to create `path`: an existing entry that matches
// without regard to case, or else `path` itself with the directories on the
// way resolved as far as they exist. Fails like FindIgnoringCase.
std::string PathForCreation(const std::string& path, Site site);

}  // namespace platform
