// Collections as the tool's arguments name them, and their entries: entry 1
// is the title, entries 2 on the quotations, as the binary index counts them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/replacement_file.h"
#include "quotes/collection.h"
#include "tool/context.h"
#include "tool/directory.h"

namespace tool {

// A collection as an argument or a directory names it. What its kind of
// file holds and how it is read is quotes::Collection's, which Open() gives.
struct Collection {
  std::string path;  // the file to open
  std::string name;  // as the user knows it: the argument or the listed name
  quotes::CollectionKind kind = quotes::CollectionKind::Text;
  Origin origin = Origin::User;
};

// The collection opened for reading, through the one interface of quotes/.
std::unique_ptr<quotes::Collection> Open(const Collection& collection);

// A COLLECTION argument: a path as the shell gives it when such a file
// exists, read where it is; else a bare name looked up in the search path
// (the user's directory, then the shipped collections), matched without
// regard to case. Its kind is quotes::KindOfFile's: strfile's index named
// directly stands for its cookie file beside it. Fails with "no such
// collection", or "not a collection" for a file of no kind.
Collection ResolveCollection(const Context& context, const std::string& argument);

// The same, where a directory stands for every collection in it (as
// CollectionsIn lists them); one with none fails.
std::vector<Collection> ResolveCollections(const Context& context, const std::string& argument);

// The same for a file of any name in the user's directory or at a path (the
// converter takes QUOTES.TXT too); strfile's index is refused.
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

// The collections of a directory, in listing order: text and binary ones by
// their names, cookie files with strfile's index beside them, as fortune
// takes a directory. Not among them: strfile's index, a second name of a
// file listed already (fortune's NAME.u8 links), the pointer file and
// quote.out. Each gets `origin`; a symbolic link of the
// user's directory into `shipped` (as use makes one) counts as shipped.
std::vector<Collection> CollectionsIn(const std::string& directory, Origin origin,
                                      const std::string& shipped = "");

// The collections of the search path in its order, each name once: one of the
// user's directory hides a shipped one of the same name.
std::vector<Collection> DirectoryCollections(const Context& context);

// The collections the arguments name, each as ResolveCollections gives them,
// in order; with no argument, those of the search path.
std::vector<Collection> CollectionsNamed(const Context& context,
                                         const std::vector<std::string>& arguments);

// The active collection, found as the windows find it: the pointer file's
// name, else DEFAULT.DAT.
Collection ActiveCollection(const Context& context);

// The interface's walks, each failure named after the collection: calls
// visit(entry, bytes) for every entry in order, the title first, until it
// returns false (text collections hold one line at a time; a binary one is
// refused first when its index has a problem).
using quotes::EntryVisitor;
using quotes::LengthVisitor;
void ForEachEntry(const Collection& collection, const EntryVisitor& visit);

// The same for the lengths alone, reading no text of a binary collection.
void ForEachLength(const Collection& collection, const LengthVisitor& visit);

// Runs `work`, turning a file failure or a collection's problem into a
// ToolError that names `name`.
template <typename Work>
auto NamingFailures(const std::string& name, Work work) -> decltype(work()) {
  try {
    return work();
  } catch (const platform::Failure& failure) {
    throw ToolError(name, failure.what());
  } catch (const quotes::CollectionProblem& problem) {
    throw ToolError(name, problem.what());
  }
}

// The sites the tool's own file operations report (never shown to the user,
// who sees the file's name and the message).
inline constexpr platform::Site kToolSite{platform::kStartupModule, 0x0A01};

}  // namespace tool
