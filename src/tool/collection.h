// Collections as the tool's arguments name them, and their entries: entry 1
// is the title, entries 2 on the quotations, as the binary index counts them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/replacement_file.h"
#include "tool/context.h"

namespace tool {

enum class Kind { Text, Binary };

struct Collection {
  std::string path;  // the file to open
  std::string name;  // as the user knows it: the argument or the listed name
  Kind kind = Kind::Text;
};

const char* KindName(Kind kind);

// A COLLECTION argument: a path as the shell gives it when such a file
// exists, else a bare name of a collection of the directory, matched without
// regard to case. Fails with "no such collection", or "not a collection"
// for a name that ends in neither DAT nor BIN.
Collection ResolveCollection(const Context& context, const std::string& argument);

// The same for a file of any name (the converter takes QUOTES.TXT too).
Collection ResolveFile(const Context& context, const std::string& argument);

// Where a subcommand writes. A target the user names is a path, as every
// file argument is, and names exactly the file written: `-o docs/report`
// never replaces a docs/REPORT that is there. A name the tool makes itself
// (NAME.DAT in the directory, a default target beside its source) reuses an
// existing entry that matches without regard to case, as the windows do, so
// that the directory never holds two spellings of one collection.
std::string NamedTarget(const std::string& path);
std::string MadeTarget(const std::string& path);

// How the subcommands replace a target resolved as above: under that exact
// name, and never rewritten in place, since each reads its source while it
// writes and a failure half-way would leave old and new bytes mixed.
inline constexpr platform::ReplacementRules kToolReplacement{.exact_name = true,
                                                             .rewrite_in_place = false};

// True when writing `target` would write over `source`: both name one
// existing file (a link, a case-insensitive file system), or both lie in one
// directory under names that differ only in the case of their letters, which
// the program takes for one name.
bool NamesSource(const std::string& target, const std::string& source);

// Refuses, before anything is written, to put text over an existing file at
// `target` that holds binary data (a NUL byte near its start, as in every
// strfile index and binary collection, or a binary collection's header).
// A missing or empty target, or one that is no plain file (which the writer
// refuses itself), passes.
void RefuseBinaryTarget(const std::string& target);

// Why `bytes` cannot be one line of a text collection, or empty when it can:
// written with CR LF after it, the reader must give back exactly these bytes.
std::string WhyNotATextLine(const std::string& bytes);

// The collections of the directory, text and binary, in listing order.
std::vector<Collection> DirectoryCollections(const Context& context);

// The active collection, found as the windows find it: the pointer file's
// name, else DEFAULT.DAT.
Collection ActiveCollection(const Context& context);

// One entry of a binary index.
struct IndexEntry {
  std::int32_t position = 0;
  std::int16_t length = 0;
};

struct BinaryIndex {
  std::int64_t file_size = 0;
  std::int64_t count = 0;           // as stored
  std::vector<IndexEntry> entries;  // the entries that lie inside the file
};

// The header's count and the index as stored, checked for nothing.
BinaryIndex ReadBinaryIndex(const std::string& path);

// What is wrong with the count (it does not fit the file, or leaves no
// title), and with `entry`, entry i (0-based) of the index, measured against
// the index's count and file size; empty when nothing is.
std::string CountProblem(const BinaryIndex& index);
std::string EntryProblem(const BinaryIndex& index, std::size_t i, const IndexEntry& entry);

// ReadBinaryIndex, refusing an index with a problem (the first one named).
BinaryIndex ReadCheckedIndex(const Collection& collection);

// The decoded bytes an index entry points at.
std::string ReadBinaryLine(const Collection& collection, const IndexEntry& entry);

// What a reader would trip over, each naming its entry: a count that does not
// fit the file, positions before the data or past the end, negative lengths.
std::vector<std::string> IndexProblems(const BinaryIndex& index);

// Calls visit(entry, bytes) for every entry in order, the title first, until
// it returns false. Text collections hold one line at a time; a binary one is
// refused first when its index has a problem.
using EntryVisitor = std::function<bool(std::int64_t entry, const std::string& bytes)>;
void ForEachEntry(const Collection& collection, const EntryVisitor& visit);

// The same for the lengths alone, reading no text of a binary collection.
using LengthVisitor = std::function<bool(std::int64_t entry, std::int64_t length)>;
void ForEachLength(const Collection& collection, const LengthVisitor& visit);

// The bytes of one entry (2 or more) of a collection.
std::string ReadEntry(const Collection& collection, std::int64_t entry);

// Runs `work`, turning a file failure into a ToolError that names `name`.
template <typename Work>
auto NamingFailures(const std::string& name, Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const platform::Failure& failure) {
    throw ToolError(name, failure.what());
  }
}

// The sites the tool's own file operations report (never shown to the user,
// who sees the file's name and the message).
inline constexpr platform::Site kToolSite{platform::kStartupModule, 0x0A01};

}  // namespace tool
