#include "tool/pick.h"

#include <vector>

#include "quotes/binary_quote_file.h"
#include "quotes/text_quote_file.h"
#include "tool/collection.h"

namespace tool {
namespace {

// Quotations of one collection that qualify, counted without keeping them.
// For a length filter on a binary collection the qualifying entries are kept
// in `entries` (the format bounds them to 32767), so the index is read once.
std::uint64_t CountQualifying(const Collection& collection, const Filter& filter,
                              std::vector<std::int32_t>& entries) {
  std::uint64_t count = 0;
  const bool keep = collection.kind == Kind::Binary;
  if (filter.NeedsText()) {
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      count += entry > 1 && filter.Qualifies(bytes);
      return true;
    });
  } else {
    ForEachLength(collection, [&](std::int64_t entry, std::int64_t length) {
      if (entry > 1 && filter.LengthQualifies(length)) {
        ++count;
        if (keep) {
          entries.push_back(static_cast<std::int32_t>(entry));
        }
      }
      return true;
    });
  }
  return count;
}

// The `wanted`-th (0-based) qualifying quotation of a collection.
std::string NthQualifying(const Collection& collection, const Filter& filter,
                          const std::vector<std::int32_t>& entries, std::uint64_t wanted) {
  if (!entries.empty()) {
    return ReadEntry(collection, entries[wanted]);
  }
  std::string found;
  if (filter.NeedsText()) {
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      if (entry > 1 && filter.Qualifies(bytes) && wanted-- == 0) {
        found = bytes;
        return false;
      }
      return true;
    });
    return found;
  }
  // Lengths alone choose the entry; only its own text is read.
  std::int64_t chosen = 0;
  ForEachLength(collection, [&](std::int64_t entry, std::int64_t length) {
    if (entry > 1 && filter.LengthQualifies(length) && wanted-- == 0) {
      chosen = entry;
      return false;
    }
    return true;
  });
  return ReadEntry(collection, chosen);
}

// One pick by the program's own readers: what /F does with the collection.
std::string PickPlain(const Collection& collection, platform::UniformSource& source) {
  return NamingFailures(collection.name, [&] {
    return collection.kind == Kind::Text
               ? quotes::ReadDatQuote("", collection.path, false, source).quote
               : quotes::ReadBinQuote("", collection.path, false, source).quote;
  });
}

std::string PickAmong(const std::vector<Collection>& collections, const Filter& filter,
                      platform::UniformSource& source, const std::string& name) {
  std::vector<std::uint64_t> counts;
  std::vector<std::vector<std::int32_t>> entries(collections.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < collections.size(); ++i) {
    counts.push_back(CountQualifying(collections[i], filter, entries[i]));
    total += counts.back();
  }
  if (total == 0) {
    throw ToolError(name, filter.Active() ? "no quotation qualifies" : "no quotation");
  }
  std::uint64_t wanted = platform::ScaleToCount(source.Draw(), total);
  for (std::size_t i = 0; i < collections.size(); ++i) {
    if (wanted < counts[i]) {
      return NthQualifying(collections[i], filter, entries[i], wanted);
    }
    wanted -= counts[i];
  }
  throw ToolError(name, "the collections changed while they were read");
}

std::uint64_t SplitMix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

double DailySource::Draw() {
  const std::time_t now = now_();
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::uint64_t day = static_cast<std::uint64_t>(local.tm_year + 1900) * 10000 +
                            static_cast<std::uint64_t>(local.tm_mon + 1) * 100 +
                            static_cast<std::uint64_t>(local.tm_mday);
  const std::uint64_t bits = SplitMix64(SplitMix64(day) + draws_++);
  return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

int RunPick(const Context& context, const PickOptions& options) {
  DailySource daily(context.now);
  platform::UniformSource& source = options.daily ? daily : *context.source;
  std::vector<Collection> collections;
  std::string name;
  if (options.all) {
    collections = DirectoryCollections(context);
    name = context.directory;
  } else {
    collections.push_back(options.collection ? ResolveCollection(context, *options.collection)
                                             : ActiveCollection(context));
    name = collections.front().name;
  }
  std::string out;
  for (int i = 0; i < options.count; ++i) {
    const std::string quotation = !options.all && !options.filter.Active()
                                      ? PickPlain(collections.front(), source)
                                      : PickAmong(collections, options.filter, source, name);
    if (i > 0) {
      out += "%\n";
    }
    out += ShowQuotation(quotation, options.show);
  }
  WriteOut(context.out, out);
  return kExitOk;
}

}  // namespace tool
