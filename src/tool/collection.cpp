#include "tool/collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/binary_file.h"
#include "platform/directory_listing.h"
#include "platform/names.h"
#include "platform/program_path.h"
#include "platform/text_file.h"
#include "quotes/binary_quote_file.h"
#include "quotes/line_scrambler.h"
#include "quotes/quote_source.h"

namespace tool {
namespace {

constexpr const char* kCollectionPatterns = "*.BIN;*.DAT";

bool IsFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Collection Named(std::string path, std::string name) {
  Collection collection{std::move(path), std::move(name), Kind::Text};
  switch (quotes::KindOfQuoteFile(collection.name)) {
    case quotes::QuoteFileKind::Text:
      collection.kind = Kind::Text;
      break;
    case quotes::QuoteFileKind::Binary:
      collection.kind = Kind::Binary;
      break;
    case quotes::QuoteFileKind::None:
      throw ToolError(collection.name, "not a collection (the name ends in neither DAT nor BIN)");
  }
  return collection;
}

void RefuseBrokenIndex(const Collection& collection, const BinaryIndex& index) {
  const std::vector<std::string> problems = IndexProblems(index);
  if (!problems.empty()) {
    throw ToolError(collection.name, problems.front());
  }
}

}  // namespace

BinaryIndex ReadCheckedIndex(const Collection& collection) {
  BinaryIndex index =
      NamingFailures(collection.name, [&] { return ReadBinaryIndex(collection.path); });
  RefuseBrokenIndex(collection, index);
  return index;
}

std::string ReadBinaryLine(const Collection& collection, const IndexEntry& entry) {
  return NamingFailures(collection.name, [&] {
    platform::BinaryFile file(collection.path, kToolSite);
    file.Seek(entry.position, kToolSite);
    std::string line = file.ReadString(static_cast<std::size_t>(entry.length), kToolSite);
    return quotes::DecodeLine(line, quotes::kStartValue);
  });
}

const char* KindName(Kind kind) {
  return kind == Kind::Text ? "text" : "binary";
}

Collection ResolveFile(const Context& context, const std::string& argument) {
  if (IsFile(argument)) {
    return Collection{argument, argument, Kind::Text};
  }
  if (argument.find('/') == std::string::npos) {
    const auto found = NamingFailures(context.directory, [&] {
      return platform::FindIgnoringCase(context.directory + argument, kToolSite);
    });
    if (found && IsFile(*found)) {
      return Collection{*found, found->substr(found->find_last_of('/') + 1), Kind::Text};
    }
  }
  throw ToolError(argument, "no such collection");
}

Collection ResolveCollection(const Context& context, const std::string& argument) {
  Collection file = ResolveFile(context, argument);
  return Named(std::move(file.path), std::move(file.name));
}

std::string NamedTarget(const std::string& path) {
  return path;
}

std::string MadeTarget(const std::string& path) {
  return NamingFailures(path, [&] { return platform::PathForCreation(path, kToolSite); });
}

namespace {

bool SameEntry(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string DirectoryOf(const std::string& path) {
  const std::string directory = platform::DirectoryPart(path);
  return directory.empty() ? std::string(".") : directory;
}

// Bytes of a target looked at for binary data: strfile's index and a binary
// collection show it in their first few bytes.
constexpr std::size_t kBinaryProbe = 64 * 1024;

}  // namespace

bool NamesSource(const std::string& target, const std::string& source) {
  if (SameEntry(target, source)) {
    return true;
  }
  const platform::PathSplit a = platform::SplitAtLastSlash(target);
  const platform::PathSplit b = platform::SplitAtLastSlash(source);
  return platform::EqualIgnoringCase(a.name, b.name) &&
         SameEntry(DirectoryOf(target), DirectoryOf(source));
}

void RefuseBinaryTarget(const std::string& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return;
  }
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // What cannot be read cannot be told from a text file.
    throw ToolError(target, std::string(std::strerror(errno)) + "; not replaced");
  }
  std::string bytes(kBinaryProbe, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw ToolError(target, std::string(std::strerror(error)) + "; not replaced");
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  if (bytes.find('\0') != std::string::npos || bytes.starts_with(quotes::kBinaryHeaderText)) {
    throw ToolError(target, "holds binary data, not text; not replaced");
  }
}

std::string WhyNotATextLine(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    switch (bytes[i]) {
      case '\0':
        return "holds a NUL byte, which the reader drops";
      case '\x1a':
        return "holds an end-of-file mark (byte 26), where the reader stops";
      case '\r':
        // Data only right after a line feed that is data itself.
        if (i == 0 || bytes[i - 1] != '\n') {
          return "holds a carriage return, which ends a line";
        }
        break;
      default:
        break;
    }
  }
  if (!bytes.empty() && bytes.back() == '\n') {
    // The carriage return of the line end would count as data after it.
    return "ends with a line feed, which would take the line end as data";
  }
  return "";
}

std::vector<Collection> DirectoryCollections(const Context& context) {
  const std::vector<std::string> names = NamingFailures(context.directory, [&] {
    return platform::ListFiles(context.directory, kCollectionPatterns, kToolSite);
  });
  std::vector<Collection> collections;
  for (const std::string& name : names) {
    collections.push_back(Named(context.directory + name, name));
  }
  return collections;
}

Collection ActiveCollection(const Context& context) {
  const auto name = NamingFailures(quotes::kPointerFileName,
                                   [&] { return quotes::ActiveQuoteFileName(context.directory); });
  if (!name) {
    throw ToolError("", "no active collection: run velmora-tool use NAME");
  }
  const auto found = NamingFailures(
      *name, [&] { return platform::FindIgnoringCase(context.directory + *name, kToolSite); });
  if (!found) {
    throw ToolError(*name, "no such collection");
  }
  return Named(*found, *name);
}

BinaryIndex ReadBinaryIndex(const std::string& path) {
  BinaryIndex index;
  platform::BinaryFile file(path, kToolSite);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    index.file_size = info.st_size;
  }
  if (index.file_size < quotes::kFirstEntryPosition - 1) {
    index.count = -1;  // no count at all
    return index;
  }
  file.Seek(quotes::kCountPosition, kToolSite);
  index.count = file.ReadInt16(kToolSite);
  const std::int64_t room =
      (index.file_size - (quotes::kFirstEntryPosition - 1)) / quotes::kEntrySize;
  const std::int64_t stored = std::max<std::int64_t>(0, std::min(index.count, room));
  // A thousand entries a read: 15,000 entries one field at a time cost more
  // than the pick itself, and the whole index in one buffer beside the
  // decoded entries would be a tenth of a pick's memory.
  constexpr std::size_t kEntriesPerRead = 1024;
  char bytes[kEntriesPerRead * quotes::kEntrySize];
  index.entries.resize(static_cast<std::size_t>(stored));
  for (std::size_t first = 0; first < index.entries.size(); first += kEntriesPerRead) {
    const std::size_t count = std::min(kEntriesPerRead, index.entries.size() - first);
    file.ReadBytes(bytes, count * quotes::kEntrySize, kToolSite);
    const auto* at = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = first; i < first + count; ++i) {
      IndexEntry& entry = index.entries[i];
      entry.position =
          static_cast<std::int32_t>(std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) |
                                    (std::uint32_t{at[2]} << 16) | (std::uint32_t{at[3]} << 24));
      entry.length = static_cast<std::int16_t>(std::uint16_t{at[4]} | (std::uint16_t{at[5]} << 8));
      at += quotes::kEntrySize;
    }
  }
  return index;
}

std::string CountProblem(const BinaryIndex& index) {
  if (index.count < 0 && index.file_size < quotes::kFirstEntryPosition - 1) {
    return "too short for a header and a count (" + std::to_string(index.file_size) + " bytes)";
  }
  if (index.count < 1) {
    return "count " + std::to_string(index.count) + ": not even a title";
  }
  if (static_cast<std::int64_t>(index.entries.size()) < index.count) {
    return "count " + std::to_string(index.count) + ": the index does not fit in the file (" +
           std::to_string(index.file_size) + " bytes)";
  }
  return "";
}

std::string EntryProblem(const BinaryIndex& index, std::size_t i, const IndexEntry& entry) {
  const std::int64_t data_start = quotes::IndexEntryPosition(index.count + 1);
  auto where = [i] { return "entry " + std::to_string(i + 1) + ": "; };
  if (entry.length < 0) {
    return where() + "negative length " + std::to_string(entry.length);
  }
  if (entry.position < data_start) {
    return where() + "position " + std::to_string(entry.position) + " lies before the data (" +
           std::to_string(data_start) + ")";
  }
  if (entry.position + std::int64_t{entry.length} - 1 > index.file_size) {
    return where() + "runs past the end of the file (position " + std::to_string(entry.position) +
           ", length " + std::to_string(entry.length) + ", " + std::to_string(index.file_size) +
           " bytes)";
  }
  return "";
}

std::vector<std::string> IndexProblems(const BinaryIndex& index) {
  if (std::string problem = CountProblem(index); !problem.empty()) {
    return {problem};
  }
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < index.entries.size(); ++i) {
    if (std::string problem = EntryProblem(index, i, index.entries[i]); !problem.empty()) {
      problems.push_back(std::move(problem));
    }
  }
  return problems;
}

void ForEachEntry(const Collection& collection, const EntryVisitor& visit) {
  NamingFailures(collection.name, [&] {
    if (collection.kind == Kind::Text) {
      platform::TextReader file(collection.path, kToolSite);
      for (std::int64_t entry = 1; !file.AtEnd(kToolSite); ++entry) {
        if (!visit(entry, file.ReadLine(kToolSite))) {
          return;
        }
      }
      return;
    }
    const BinaryIndex index = ReadBinaryIndex(collection.path);
    RefuseBrokenIndex(collection, index);
    platform::BinaryFile file(collection.path, kToolSite);
    std::string line;
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      file.Seek(index.entries[i].position, kToolSite);
      line = file.ReadString(static_cast<std::size_t>(index.entries[i].length), kToolSite);
      quotes::DecodeLine(line, quotes::kStartValue);
      if (!visit(static_cast<std::int64_t>(i) + 1, line)) {
        return;
      }
    }
  });
}

void ForEachLength(const Collection& collection, const LengthVisitor& visit) {
  NamingFailures(collection.name, [&] {
    if (collection.kind == Kind::Text) {
      platform::TextReader file(collection.path, kToolSite);
      for (std::int64_t entry = 1; !file.AtEnd(kToolSite); ++entry) {
        if (!visit(entry, static_cast<std::int64_t>(file.SkipLine(kToolSite)))) {
          return;
        }
      }
      return;
    }
    const BinaryIndex index = ReadCheckedIndex(collection);
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      if (!visit(static_cast<std::int64_t>(i) + 1, index.entries[i].length)) {
        return;
      }
    }
  });
}

std::string ReadEntry(const Collection& collection, std::int64_t wanted) {
  return NamingFailures(collection.name, [&] {
    if (collection.kind == Kind::Text) {
      platform::TextReader file(collection.path, kToolSite);
      if (file.SkipLines(static_cast<std::uint64_t>(wanted - 1), kToolSite) <
          static_cast<std::uint64_t>(wanted - 1)) {
        throw platform::Failure(platform::msg::kInputPastEnd, kToolSite);
      }
      return file.ReadLine(kToolSite);
    }
    platform::BinaryFile file(collection.path, kToolSite);
    file.Seek(quotes::IndexEntryPosition(wanted), kToolSite);
    const std::int32_t position = file.ReadInt32(kToolSite);
    const std::int16_t length = file.ReadInt16(kToolSite);
    if (length < 0) {
      throw platform::Failure(platform::msg::kIllegalFunctionCall, kToolSite);
    }
    file.Seek(position, kToolSite);
    std::string line = file.ReadString(static_cast<std::size_t>(length), kToolSite);
    return quotes::DecodeLine(line, quotes::kStartValue);
  });
}

}  // namespace tool
