// A collection: one file of quotations, opened by its path and its kind.
// Everything that reads one (the random pick of /F and the windows, the
// subcommands of velmora-tool) reads it through this interface, so that what
// a kind of file is lives in one place: its reader.
//
// Entries count from 1: entry 1 is the title, entries 2 on the quotations.
// A walk refuses a collection that its kind's reader would trip over with a
// CollectionProblem, which says what is wrong; a file that cannot be read
// fails with the file layer's platform::Failure.
//
// Adding a kind: a value of CollectionKind, its name in KindName, a class
// beside TextCollection and BinaryCollection in collection.cpp (or a unit of
// its own, as the cookie files have), and its case in OpenCollection;
// KindOfCollection says how a name tells it, KindOfFile how the contents do.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random_pick.h"
#include "platform/text_file.h"
#include "quotes/quote_pick.h"

namespace quotes {

// The files of a directory that are collections, as the lists show them.
inline constexpr const char* kCollectionPatterns = "*.BIN;*.DAT";
// The text collections alone, which the converter takes.
inline constexpr const char* kTextCollectionPattern = "*.DAT";

// Text and binary collections are what the windows and /F read; velmora-tool
// reads fortune's cookie files too (quotes/cookie_collection.h).
enum class CollectionKind { Text, Binary, Cookie };

// The kind told by the last three characters of the name, small letters
// taken as capitals (a shorter name is compared whole): DAT text, BIN
// binary, anything else no collection. The windows and /F go by this alone.
std::optional<CollectionKind> KindOfCollection(std::string_view name);

// The kind of the file at `path`, known by `name`, as velmora-tool tells it:
// a name ending in DAT or BIN is text or binary as above, except that
// strfile's index (which fortune names NAME.dat) is no collection at all;
// any other name is a cookie file when its contents say so (IsCookieFile).
std::optional<CollectionKind> KindOfFile(const std::string& path, std::string_view name);

// The same for a file listed in a directory, which is taken as fortune takes
// a directory: a cookie file only with strfile's index beside it, so that
// removing the index leaves the file out, as fortune's manual advises.
std::optional<CollectionKind> KindOfListedFile(const std::string& path, std::string_view name);

// "text", "binary" or "cookie".
const char* KindName(CollectionKind kind);

// What makes a collection unreadable to its kind's reader, in words.
class CollectionProblem : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// visit(entry, bytes) or visit(entry, length) for each entry in order, the
// title first, until it returns false.
using EntryVisitor = std::function<bool(std::int64_t entry, const std::string& bytes)>;
using LengthVisitor = std::function<bool(std::int64_t entry, std::int64_t length)>;
// visit(first, lengths): lengths[k] is entry first + k's, a block of entries
// a call, in order from the title, until it returns false.
using LengthBlockVisitor =
    std::function<bool(std::int64_t first, std::span<const std::int64_t> lengths)>;

class Collection {
 public:
  virtual ~Collection() = default;

  virtual CollectionKind Kind() const = 0;
  const std::string& Path() const { return path_; }

  // The file as it stands now, for telling whether it changed between two
  // passes; empty when it cannot be had.
  std::optional<platform::FileIdentity> Identity() const { return platform::IdentityOf(path_); }

  virtual std::string Title() = 0;

  // The number of entries, the title included.
  virtual std::int64_t CountEntries() = 0;

  // The bytes of one entry, 1 to CountEntries().
  virtual std::string Entry(std::int64_t entry) = 0;

  // The bytes of one entry as the version of the file that `counted` names
  // holds it, for a caller that looks at the identity itself after the read
  // and counts again when it changed (velmora-tool's picks one after
  // another): a kind that keeps its count spares the look before the read.
  // The bytes go into `into`, whose room is used again from read to read.
  virtual void ReadEntryOfVersion(std::int64_t entry,
                                  const std::optional<platform::FileIdentity>& counted,
                                  std::string& into) {
    (void)counted;
    into = Entry(entry);
  }

  // Every entry in turn; a text collection holds one line at a time.
  virtual void ForEachEntry(const EntryVisitor& visit) = 0;

  // Every entry's length in bytes, reading no more than the kind needs: a
  // binary collection reads its index alone, and refuses only a count that
  // does not fit (an entry is checked in full when Entry() reads it).
  virtual void ForEachLength(const LengthVisitor& visit) = 0;

  // The lengths of ForEachLength, a block a call, for a caller that does
  // little with each: a call an entry costs a binary index of 15,000 entries
  // more than what the caller does with them. By default the blocks are
  // gathered from ForEachLength.
  virtual void ForEachLengthBlock(const LengthBlockVisitor& visit);

  // Everything wrong with the file, each naming its line or entry; empty
  // when its reader takes it as it is.
  virtual std::vector<std::string> Problems() = 0;

  // One quotation at random, the title never, as /F and the windows pick it;
  // with show_title the title comes back beside it. Fails with the reader's
  // own messages and places, as the program has always reported them.
  virtual QuotePick PickQuote(bool show_title, platform::UniformSource& source) = 0;

 protected:
  explicit Collection(std::string path) : path_(std::move(path)) {}

 private:
  std::string path_;
};

std::unique_ptr<Collection> OpenCollection(std::string path, CollectionKind kind);

}  // namespace quotes
