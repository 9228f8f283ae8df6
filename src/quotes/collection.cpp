#include "quotes/collection.h"

#include "platform/binary_file.h"
#include "platform/failure.h"
#include "platform/names.h"
#include "quotes/binary_index.h"
#include "quotes/binary_quote_file.h"
#include "quotes/collection_check.h"
#include "quotes/cookie_collection.h"
#include "quotes/line_scrambler.h"
#include "quotes/strfile_index.h"
#include "quotes/text_quote_file.h"

namespace quotes {
namespace {

// The walks report the collection's name and the message, never a place.
constexpr platform::Site kWalkSite{platform::kStartupModule, 0x0A01};

// A title line, then one quotation per line.
class TextCollection final : public Collection {
 public:
  explicit TextCollection(std::string path) : Collection(std::move(path)) {}
  CollectionKind Kind() const override { return CollectionKind::Text; }

  std::string Title() override { return Entry(1); }

  std::int64_t CountEntries() override {
    platform::TextReader file(Path(), kWalkSite);
    std::int64_t count = 0;
    while (!file.AtEnd(kWalkSite)) {
      file.SkipLine(kWalkSite);
      ++count;
    }
    return count;
  }

  std::string Entry(std::int64_t wanted) override {
    platform::TextReader file(Path(), kWalkSite);
    const auto before = static_cast<std::uint64_t>(wanted - 1);
    if (file.SkipLines(before, kWalkSite) < before) {
      throw platform::Failure(platform::msg::kInputPastEnd, kWalkSite);
    }
    return file.ReadLine(kWalkSite);
  }

  void ForEachEntry(const EntryVisitor& visit) override {
    platform::TextReader file(Path(), kWalkSite);
    for (std::int64_t entry = 1; !file.AtEnd(kWalkSite); ++entry) {
      if (!visit(entry, file.ReadLine(kWalkSite))) {
        return;
      }
    }
  }

  void ForEachLength(const LengthVisitor& visit) override {
    platform::TextReader file(Path(), kWalkSite);
    for (std::int64_t entry = 1; !file.AtEnd(kWalkSite); ++entry) {
      if (!visit(entry, static_cast<std::int64_t>(file.SkipLine(kWalkSite)))) {
        return;
      }
    }
  }

  std::vector<std::string> Problems() override { return TextCollectionProblems(*this); }

  QuotePick PickQuote(bool show_title, platform::UniformSource& source) override {
    return ReadDatQuote("", Path(), show_title, source);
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
    const BinaryIndex& index = CountedIndex();
    for (std::size_t i = 0; i < index.entries.size(); ++i) {
      if (!visit(static_cast<std::int64_t>(i) + 1, index.entries[i].length)) {
        return;
      }
    }
  }

  std::vector<std::string> Problems() override { return BinaryCollectionProblems(Path()); }

  QuotePick PickQuote(bool show_title, platform::UniformSource& source) override {
    return ReadBinQuote("", Path(), show_title, source);
  }

 private:
  // The index as stored, read again when the file changed since.
  const BinaryIndex& StoredIndex() {
    std::optional<platform::FileIdentity> now = Identity();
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

std::optional<CollectionKind> KindOfCollection(std::string_view name) {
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
