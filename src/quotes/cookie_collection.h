// fortune's cookie files as collections, read in place: cookies between
// lines that hold only the delimiter ("%"), with or without strfile's index
// beside the file (NAME.dat). A cookie file has no title: entry 1 is the
// file's own name, as fortune -c names it, and the cookies are entries 2 on,
// in the order of the file.
//
// With an index that fits the file (its last offset is where the file ends)
// an entry is read straight from its offset: a pick reads the index's header,
// two offsets and one cookie. Without one the file is read through, counted
// and then read up to the cookie picked, as a text collection is. The index's
// delimiter and its rot13 flag hold either way.
#pragma once

#include <memory>
#include <string>

#include "quotes/collection.h"

namespace quotes {

// Bytes looked at to tell a cookie file by its contents.
inline constexpr std::size_t kCookieProbeBytes = 64 * 1024;

// True when the file at `path` reads as a fortune cookie file: strfile's
// index of it lies beside it, or its first kCookieProbeBytes hold no NUL byte
// and a line that is "%" alone.
bool IsCookieFile(const std::string& path);

std::unique_ptr<Collection> OpenCookieCollection(std::string path);

}  // namespace quotes
