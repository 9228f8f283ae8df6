/*
 * Gives quotation collections of different storage one interface, and finds out from a file's name
 * or content which kind it is. In the text and binary kinds entries are numbered from 1 with the
 * title first. The text kind keeps its count and line starts outside the object, looked up by
 * path; the binary kind keeps the index it read in the object. Both tie what they keep to a file
 * identity, and go back to the file when that no longer holds.
 */
#include "quotes/collection.h"

#include <algorithm>
#include <array>

#include "platform/binary_file.h"
#include "platform/failure.h"
#include "platform/names.h"
#include "quotes/binary_index.h"
#include "quotes/binary_quote_file.h"
#include "quotes/collection_check.h"
#include "quotes/cookie_collection.h"
#include "quotes/line_scrambler.h"
#include "quotes/strfile_index.h"
#include "quotes/text_count.h"
#include "quotes/text_quote_file.h"

namespace quotes {
namespace {

// The walks report the collection's name and the message, never a place.
constexpr platform::Site kWalkSite{platform::kStartupModule, 0x0A01};

// The lengths ForEachLengthBlock hands over in one call.
constexpr std::size_t kLengthBlock = 1024;

// A title line, then one quotation per line.
class TextCollection final : public Collection {
 public:
  explicit TextCollection(std::string path) : Collection(std::move(path)) {}
  CollectionKind Kind() const override { return CollectionKind::Text; }

  std::string Title() override { return Entry(1); }

  // Counted once while the file stays the one counted; an entry is then
  // read from the noted start nearest before it.
  std::int64_t CountEntries() override {
    if (const TextCount* kept = KeptTextCount(Path())) {
      return static_cast<std::int64_t>(kept->quotations) + 1;
    }
    platform::TextReader file(Path(), kWalkSite);
    // Without an identity the count is still returned, but it cannot be tied to a file and so is
    // not kept.
    const std::optional<platform::FileIdentity> counted = file.Identity();
    if (file.AtEnd(kWalkSite)) {
      return 0;
    }
    file.SkipLine(kWalkSite);
    TextCount count;
    count.quotations = CountLinesFrom(file, count.starts, kWalkSite);
    const auto entries = static_cast<std::int64_t>(count.quotations) + 1;
    if (counted) {
      count.identity = *counted;
      KeepTextCount(Path(), file, std::move(count));
    }
    return entries;
  }

  std::string Entry(std::int64_t wanted) override {
    // A number below 1 goes to the read from the top, where it fails like a number past the end.
    if (wanted >= 1) {
      if (const TextCount* kept = KeptTextCount(Path())) {
        if (const std::string* entry = CountedEntry(*kept, wanted)) {
          return *entry;
        }
      }
    }
    return EntryFromTheTop(wanted);
  }

  void ReadEntryOfVersion(std::int64_t wanted, const std::optional<platform::FileIdentity>& counted,
                          std::string& into) override {
    if (wanted >= 1 && counted) {
      if (const TextCount* kept = KeptTextCountOf(Path(), *counted)) {
        if (const std::string* entry = CountedEntry(*kept, wanted)) {
          into.assign(*entry);
          return;
        }
      }
    }
    into = Entry(wanted);
  }

  // A walk to the end counts the file on the way, as CountEntries would.
  void ForEachEntry(const EntryVisitor& visit) override {
    Walk([&](std::int64_t entry, platform::TextReader& file) {
      return visit(entry, file.ReadLine(kWalkSite));
    });
  }

  void ForEachLength(const LengthVisitor& visit) override {
    Walk([&](std::int64_t entry, platform::TextReader& file) {
      return visit(entry, static_cast<std::int64_t>(file.SkipLine(kWalkSite)));
    });
  }

  std::vector<std::string> Problems() override { return TextCollectionProblems(*this); }

  QuotePick PickQuote(bool show_title, platform::UniformSource& source) override {
    return ReadDatQuote("", Path(), show_title, source);
  }

 private:
  // Entry `wanted` (1 or more) from the noted start nearest before it, valid
  // until the next read; null when the file open is not the one counted.
  const std::string* CountedEntry(const TextCount& kept, std::int64_t wanted) {
    platform::TextReader* file = CountedReader(Path(), kept, kWalkSite);
    if (file == nullptr) {
      return nullptr;
    }
    if (wanted == 1) {
      return &ReadCountedTitle(*file, kept, kWalkSite);
    }
    const auto line = static_cast<std::uint64_t>(wanted - 2);
    if (line >= kept.quotations) {
      throw platform::Failure(platform::msg::kInputPastEnd, kWalkSite);
    }
    return &ReadCountedLine(*file, kept, line, kWalkSite);
  }

  std::string EntryFromTheTop(std::int64_t wanted) {
    platform::TextReader file(Path(), kWalkSite);
    // Entry 4 skips 3 lines. For 0 the cast gives the largest 64-bit value, more lines than a file
    // can hold, so SkipLines falls short and the failure below is thrown.
    const auto before = static_cast<std::uint64_t>(wanted - 1);
    if (file.SkipLines(before, kWalkSite) < before) {
      throw platform::Failure(platform::msg::kInputPastEnd, kWalkSite);
    }
    return file.ReadLine(kWalkSite);
  }

  // step(entry, file) reads or passes entry `entry` and says whether to go
  // on; the starts are noted as a count notes them.
  template <typename Step>
  void Walk(const Step& step) {
    platform::TextReader file(Path(), kWalkSite);
    const std::optional<platform::FileIdentity> walked = file.Identity();
    TextCount count;
    std::int64_t entry = 1;
    for (; !file.AtEnd(kWalkSite); ++entry) {
      // The offset has to be noted before step moves past the line. Only quotation starts are
      // noted, so entry 2 is start 0 and the title is left out.
      if (entry >= 2 && static_cast<std::uint64_t>(entry - 2) == count.starts.NextWanted()) {
        count.starts.Note(file.Offset());
      }
      if (!step(entry, file)) {
        // A walk stopped early has only a partial count, which must not be kept.
        return;
      }
    }
    // entry ends one past the last one read: a title and 5 quotations leave 7, hence 5. An empty
    // file leaves 1, where entry - 2 would wrap around, so nothing is kept.
    if (walked && entry > 1) {
      count.identity = *walked;
      count.quotations = static_cast<std::uint64_t>(entry - 2);
      KeepTextCount(Path(), file, std::move(count));
    }
  }
};

// A header, a count, an index of positions and lengths, scrambled lines.
// The index is read once and kept while the file stays the one it was read
// from (the format bounds it to 32767 entries).
class BinaryCollection final : public Collection {
 public:
  explicit BinaryCollection(std::string path) : Collection(std::move(path)) {}
  CollectionKind Kind() const override { return CollectionKind::Binary; }

  std::string Title() override { return Entry(1); }

  std::int64_t CountEntries() override { return CheckedIndex().count; }

  std::string Entry(std::int64_t wanted) override {
    // Only the count has to hold here, and the one entry is checked below, so a damaged entry does
    // not block the others. A count that fits also means entries.size() equals it, which keeps i
    // in range.
    const BinaryIndex& index = CountedIndex();
    if (wanted < 1 || wanted > index.count) {
      throw CollectionProblem("entry " + std::to_string(wanted) + ": no such entry (count " +
                              std::to_string(index.count) + ")");
    }
    const auto i = static_cast<std::size_t>(wanted - 1);
    if (const std::string problem = EntryProblem(index, i, index.entries[i]); !problem.empty()) {
      throw CollectionProblem(problem);
    }
    return ReadBinaryLine(Path(), index.entries[i]);
  }

  void ForEachEntry(const EntryVisitor& visit) override {
    // All entries are checked before the first visit, so a damaged index is refused whole and no
    // negative length reaches the cast below.
    const BinaryIndex& index = CheckedIndex();
    platform::BinaryFile file(Path(), kWalkSite);
    std::string line;
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      file.Seek(index.entries[i].position, kWalkSite);
      line = file.ReadString(static_cast<std::size_t>(index.entries[i].length), kWalkSite);
      DecodeLine(line, kStartValue);
      if (!visit(static_cast<std::int64_t>(i) + 1, line)) {
        return;
      }
    }
  }

  void ForEachLength(const LengthVisitor& visit) override {
    // No line is read, so only the count is checked; a negative length reaches the visitor as
    // stored.
    const BinaryIndex& index = CountedIndex();
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      if (!visit(static_cast<std::int64_t>(i) + 1, index.entries[i].length)) {
        return;
      }
    }
  }

  // Straight from the index, with no call for each entry.
  void ForEachLengthBlock(const LengthBlockVisitor& visit) override {
    const BinaryIndex& index = CountedIndex();
    std::array<std::int64_t, kLengthBlock> block;
    for (std::size_t first = 0; first < index.entries.size(); first += block.size()) {
      const std::size_t held = std::min(block.size(), index.entries.size() - first);
      for (std::size_t k = 0; k < held; ++k) {
        block[k] = index.entries[first + k].length;
      }
      // 2500 entries arrive as three calls that start at 1, 1025 and 2049, the last with 452
      // lengths. The span points into block, which the next round overwrites.
      if (!visit(static_cast<std::int64_t>(first) + 1,
                 std::span<const std::int64_t>(block.data(), held))) {
        return;
      }
    }
  }

  std::vector<std::string> Problems() override { return BinaryCollectionProblems(Path()); }

  QuotePick PickQuote(bool show_title, platform::UniformSource& source) override {
    // The pick reads the entries it needs from the file itself and passes by the kept index, so
    // damage to other entries does not stop it.
    return ReadBinQuote("", Path(), show_title, source);
  }

 private:
  // The index as stored, read again when the file changed since.
  const BinaryIndex& StoredIndex() {
    // Taken before the read: should the file be replaced in between, the older identity is kept
    // with the newer index, and the next call sees the difference and reads again.
    std::optional<platform::FileIdentity> now = Identity();
    // Without an identity nothing shows that the kept index is current, so it is read each time.
    if (!index_ || !now || now != read_from_) {
      index_ = ReadBinaryIndex(Path());
      read_from_ = now;
    }
    return *index_;
  }

  // The index, refused when its count does not fit.
  const BinaryIndex& CountedIndex() {
    const BinaryIndex& index = StoredIndex();
    if (const std::string problem = CountProblem(index); !problem.empty()) {
      throw CollectionProblem(problem);
    }
    return index;
  }

  // The index, refused with its first problem.
  const BinaryIndex& CheckedIndex() {
    const BinaryIndex& index = StoredIndex();
    const std::vector<std::string> problems = IndexProblems(index);
    if (!problems.empty()) {
      throw CollectionProblem(problems.front());
    }
    return index;
  }

  std::optional<BinaryIndex> index_;
  std::optional<platform::FileIdentity> read_from_;
};

}  // namespace

void Collection::ForEachLengthBlock(const LengthBlockVisitor& visit) {
  std::array<std::int64_t, kLengthBlock> block;
  std::size_t held = 0;
  std::int64_t first = 1;
  bool going = true;
  // Builds blocks from the walk by single entries: lengths gather in block, and the visitor's
  // answer, asked only at a full block, is what ends the walk.
  ForEachLength([&](std::int64_t entry, std::int64_t length) {
    if (held == 0) {
      first = entry;
    }
    block[held++] = length;
    if (held == block.size()) {
      going = visit(first, std::span<const std::int64_t>(block.data(), held));
      held = 0;
    }
    return going;
  });
  // The lengths left after the last full block: 1500 entries give 1024 in the walk and 476 here,
  // starting at 1025. A visitor that has said stop is not called again.
  if (going && held > 0) {
    visit(first, std::span<const std::int64_t>(block.data(), held));
  }
}

std::optional<CollectionKind> KindOfCollection(std::string_view name) {
  // The last three characters decide, with no dot asked for; a shorter name is compared whole.
  const std::string_view ending = name.size() > 3 ? name.substr(name.size() - 3) : name;
  if (platform::EqualIgnoringCase(ending, "DAT")) {
    return CollectionKind::Text;
  }
  if (platform::EqualIgnoringCase(ending, "BIN")) {
    return CollectionKind::Binary;
  }
  return std::nullopt;
}

std::optional<CollectionKind> KindOfFile(const std::string& path, std::string_view name) {
  const std::optional<CollectionKind> kind = KindOfCollection(name);
  // A strfile index commonly ends in .dat too, so the name alone cannot make a file a text
  // collection.
  if (kind == CollectionKind::Text && IsStrfileIndex(path)) {
    return std::nullopt;
  }
  if (kind) {
    return kind;
  }
  if (IsCookieFile(path)) {
    return CollectionKind::Cookie;
  }
  return std::nullopt;
}

std::optional<CollectionKind> KindOfListedFile(const std::string& path, std::string_view name) {
  const std::optional<CollectionKind> kind = KindOfCollection(name);
  if (kind == CollectionKind::Text && IsStrfileIndex(path)) {
    return std::nullopt;
  }
  if (kind) {
    return kind;
  }
  // Unlike KindOfFile, this asks for a strfile index at the path IndexPathOf gives, not whether
  // IsCookieFile accepts the file itself, so the two can differ on the same file.
  if (IsStrfileIndex(IndexPathOf(path))) {
    return CollectionKind::Cookie;
  }
  return std::nullopt;
}

const char* KindName(CollectionKind kind) {
  switch (kind) {
    case CollectionKind::Text:
      return "text";
    case CollectionKind::Binary:
      return "binary";
    case CollectionKind::Cookie:
      return "cookie";
  }
  // Reached only by a value that is none of the enumerators; with no default case, compilers can
  // warn when a new kind is left out.
  return "";
}

std::unique_ptr<Collection> OpenCollection(std::string path, CollectionKind kind) {
  switch (kind) {
    case CollectionKind::Text:
      return std::make_unique<TextCollection>(std::move(path));
    case CollectionKind::Binary:
      return std::make_unique<BinaryCollection>(std::move(path));
    case CollectionKind::Cookie:
      return OpenCookieCollection(std::move(path));
  }
  return nullptr;
}

}  // namespace quotes
