#include "tool/pick.h"

#include <CLI/CLI.hpp>
#include <vector>

#include "quotes/binary_quote_file.h"
#include "quotes/text_quote_file.h"
#include "tool/collection.h"
#include "tool/options.h"

namespace tool {
namespace {

// What a length filter leaves of a binary collection: the index alone
// decides, read once and kept (the format bounds it to 32767 entries), so
// that only the chosen line's text is read. The qualifying entries are found
// again in it rather than copied, which would double the memory of a pick.
struct LengthChoices {
  BinaryIndex index;
};

// Quotations of one collection that qualify, counted without keeping their
// text.
std::uint64_t CountQualifying(const Collection& collection, const Filter& filter,
                              LengthChoices& choices) {
  if (collection.kind == Kind::Binary && !filter.NeedsText()) {
    // As the reader does, only the entry picked is checked in full; the
    // count must fit, or the lengths would be bytes of the data.
    choices.index =
        NamingFailures(collection.name, [&] { return ReadBinaryIndex(collection.path); });
    const BinaryIndex& index = choices.index;
    if (const std::string problem = CountProblem(index); !problem.empty()) {
      throw ToolError(collection.name, problem);
    }
    std::uint64_t count = 0;
    for (std::size_t i = 1; i < index.entries.size(); ++i) {
      count += filter.LengthQualifies(index.entries[i].length);
    }
    return count;
  }
  std::uint64_t count = 0;
  if (filter.NeedsText()) {
    ForEachEntry(collection, [&](std::int64_t entry, const std::string& bytes) {
      count += entry > 1 && filter.Qualifies(bytes);
      return true;
    });
  } else {
    ForEachLength(collection, [&](std::int64_t entry, std::int64_t length) {
      count += entry > 1 && filter.LengthQualifies(length);
      return true;
    });
  }
  return count;
}

// The `wanted`-th (0-based) qualifying quotation of a collection.
std::string NthQualifying(const Collection& collection, const Filter& filter,
                          const LengthChoices& choices, std::uint64_t wanted) {
  if (collection.kind == Kind::Binary && !filter.NeedsText()) {
    const BinaryIndex& index = choices.index;
    std::size_t number = 1;
    while (!filter.LengthQualifies(index.entries[number].length) || wanted-- > 0) {
      ++number;
    }
    const IndexEntry& entry = index.entries[number];
    if (const std::string problem = EntryProblem(index, number, entry); !problem.empty()) {
      throw ToolError(collection.name, problem);
    }
    return ReadBinaryLine(collection, entry);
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
  // A text collection: lengths choose the line, and only its text is kept.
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
  std::vector<LengthChoices> choices(collections.size());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < collections.size(); ++i) {
    counts.push_back(CountQualifying(collections[i], filter, choices[i]));
    total += counts.back();
  }
  if (total == 0) {
    throw ToolError(name, filter.Active() ? "no quotation qualifies" : "no quotation");
  }
  std::uint64_t wanted = platform::ScaleToCount(source.Draw(), total);
  for (std::size_t i = 0; i < collections.size(); ++i) {
    if (wanted < counts[i]) {
      return NthQualifying(collections[i], filter, choices[i], wanted);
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
  for (std::int64_t i = 0; i < options.count; ++i) {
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

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclarePick(CLI::App& command) {
  struct Parsed {
    PickOptions options;
    std::string collection, short_length, long_length, match;
    bool ignore_case = false;
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("COLLECTION", p->collection,
                     "a collection of the directory or a file (default: the active one)");
  // Flags with a default value: "--short" means 160, "--short=N" N, and a
  // word after "--short" stays the collection's name.
  command.add_flag("--short{160}", p->short_length, "only quotations of at most N bytes (160)")
      ->option_text("[=N]")
      ->check(NumberFrom(0, kMostBytes));
  command.add_flag("--long{160}", p->long_length, "only quotations of more than N bytes (160)")
      ->option_text("[=N]")
      ->check(NumberFrom(0, kMostBytes));
  command.add_option("--match", p->match, "only quotations that match the extended regex");
  command.add_flag("-i,--ignore-case", p->ignore_case, "--match without regard to case");
  command.add_flag("--all", p->options.all, "pick among the quotations of every collection");
  command
      .add_option_function<std::string>(
          "--count",
          [p](const std::string& text) { p->options.count = *WholeNumber(text, 1, kMostPicks); },
          "N picks, separated by lines holding %")
      ->type_name("N")
      ->check(NumberFrom(1, kMostPicks));
  command.add_flag("--daily", p->options.daily, "the same quotation all day, another the next");
  AddShowOptions(command, p->options.show);
  command.get_option("--all")->excludes(command.get_option("COLLECTION"));
  return [p, &command](const Context& context) {
    PickOptions& options = p->options;
    options.collection = Given(p->collection);
    if (command.count("--short") > 0) {
      options.filter.at_most = WholeNumber(p->short_length, 0, kMostBytes);
    }
    if (command.count("--long") > 0) {
      options.filter.more_than = WholeNumber(p->long_length, 0, kMostBytes);
    }
    if (!p->match.empty()) {
      options.filter.pattern = std::make_shared<Pattern>(p->match, p->ignore_case);
    }
    options.show.raw = context.raw;
    return RunPick(context, options);
  };
}

}  // namespace

const Subcommand kPickCommand{"pick", "one quotation at random to standard output", DeclarePick};

}  // namespace tool
