#include "tool/pick.h"

#include <CLI/CLI.hpp>
#include <optional>
#include <vector>

#include "tool/collection.h"
#include "tool/options.h"

namespace tool {
namespace {

// A collection of the pick, named and opened once for all its picks, so that
// what its kind keeps between reads (a binary index) is read once.
struct Opened {
  const Collection& collection;
  std::unique_ptr<quotes::Collection> file;
  bool left_out = false;  // found unreadable by pick --all, and passed over
};

// What pick --all does with a collection it cannot read (an empty .BIN that
// a crash left, a damaged index): names it on standard error in one line,
// as list does, picks among the others, and ends with exit code 1.
struct LeavingOut {
  const Context& context;
  bool any = false;

  void Report(Opened& opened, const ToolError& error) {
    Complain(context, error.what());
    opened.left_out = true;
    any = true;
  }
};

// Quotations of one collection that qualify, counted without keeping their
// text; a length filter reads lengths alone (a binary collection's index).
std::uint64_t CountQualifying(Opened& opened, const Filter& filter) {
  std::uint64_t count = 0;
  NamingFailures(opened.collection.name, [&] {
    if (filter.NeedsText()) {
      opened.file->ForEachEntry([&](std::int64_t entry, const std::string& bytes) {
        count += entry > 1 && filter.Qualifies(bytes);
        return true;
      });
    } else {
      opened.file->ForEachLength([&](std::int64_t entry, std::int64_t length) {
        count += entry > 1 && filter.LengthQualifies(length);
        return true;
      });
    }
  });
  return count;
}

// The `wanted`-th (0-based) qualifying quotation of a collection: with a
// length filter the lengths choose the entry, and only its text is read.
// None when the collection holds fewer than were counted: it changed.
std::optional<std::string> NthQualifying(Opened& opened, const Filter& filter,
                                         std::uint64_t wanted) {
  return NamingFailures(opened.collection.name, [&]() -> std::optional<std::string> {
    std::optional<std::string> found;
    if (filter.NeedsText()) {
      opened.file->ForEachEntry([&](std::int64_t entry, const std::string& bytes) {
        if (entry > 1 && filter.Qualifies(bytes) && wanted-- == 0) {
          found = bytes;
          return false;
        }
        return true;
      });
      return found;
    }
    std::int64_t chosen = 0;
    opened.file->ForEachLength([&](std::int64_t entry, std::int64_t length) {
      if (entry > 1 && filter.LengthQualifies(length) && wanted-- == 0) {
        chosen = entry;
        return false;
      }
      return true;
    });
    if (chosen == 0) {
      return std::nullopt;
    }
    return opened.file->Entry(chosen);
  });
}

// One pick by the program's own readers: what /F does with the collection.
std::string PickPlain(Opened& opened, platform::UniformSource& source) {
  return NamingFailures(opened.collection.name,
                        [&] { return opened.file->PickQuote(false, source).quote; });
}

// A filtered pick reads each collection twice: once to count what
// qualifies, once to take the chosen quotation. A collection replaced or
// rewritten meanwhile (its identity before the count, after it and after
// the taking differ, or it no longer holds the chosen one, or a read of it
// failed in between) is counted again; one that changes every time is
// reported, never an empty quotation or a mix of two versions taken for one.
// A read that fails while the file holds still is the file's own fault:
// the pick fails, or with `leaving` passes over that collection.
constexpr int kPickAttempts = 5;

using Identity = std::optional<platform::FileIdentity>;

std::string PickAmong(std::vector<Opened>& collections, const Filter& filter,
                      platform::UniformSource& source, const std::string& name,
                      LeavingOut* leaving) {
  auto fault = [leaving](Opened& opened, const ToolError& error) {
    if (leaving == nullptr) {
      throw error;
    }
    leaving->Report(opened, error);
  };
  int changes = 0;
  while (true) {
    std::vector<std::uint64_t> counts;
    std::vector<Identity> counted;
    std::uint64_t total = 0;
    const Collection* changed = nullptr;
    for (Opened& opened : collections) {
      const Identity before = opened.file->Identity();
      std::uint64_t count = 0;
      if (!opened.left_out) {
        try {
          count = CountQualifying(opened, filter);
        } catch (const ToolError& error) {
          if (opened.file->Identity() == before) {
            fault(opened, error);
          }
        }
      }
      counts.push_back(count);
      total += count;
      counted.push_back(opened.file->Identity());
      if (counted.back() != before && !opened.left_out) {
        changed = &opened.collection;
      }
    }
    if (changed == nullptr) {
      if (total == 0) {
        throw ToolError(name, filter.Active() ? "no quotation qualifies" : "no quotation");
      }
      std::uint64_t wanted = platform::ScaleToCount(source.Draw(), total);
      std::size_t i = 0;
      while (wanted >= counts[i]) {
        wanted -= counts[i++];
      }
      std::optional<std::string> quotation;
      try {
        quotation = NthQualifying(collections[i], filter, wanted);
      } catch (const ToolError& error) {
        if (collections[i].file->Identity() == counted[i]) {
          fault(collections[i], error);
          continue;  // picked again among the others
        }
      }
      if (quotation && collections[i].file->Identity() == counted[i]) {
        return *quotation;
      }
      changed = &collections[i].collection;
    }
    if (++changes == kPickAttempts) {
      throw ToolError(changed->name, "changed each time it was read (" +
                                         std::to_string(kPickAttempts) + " times); try again");
    }
  }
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
  std::vector<Opened> opened;
  for (const Collection& collection : collections) {
    opened.push_back(Opened{collection, Open(collection)});
  }
  LeavingOut leaving{context};
  // Each pick goes out as it is made: a billion of them cost no memory, the
  // first reaches a reader at once, and a reader that goes away ends them.
  for (std::int64_t i = 0; i < options.count; ++i) {
    const std::string quotation =
        !options.all && !options.filter.Active()
            ? PickPlain(opened.front(), source)
            : PickAmong(opened, options.filter, source, name, options.all ? &leaving : nullptr);
    WriteOut(context.out, (i > 0 ? "%\n" : "") + ShowQuotation(quotation, options.show));
  }
  return leaving.any ? kExitFailure : kExitOk;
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
  command.add_option("--match", p->match, "only quotations that match the extended regex")
      ->check(Matchable());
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
