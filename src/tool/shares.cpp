/*
 * Works out where picks come from: the words are split into percentages and arguments, each
 * argument becomes a group whose collections are opened as sources, and percentages and quotation
 * counts are then divided into shares. A source knows its group by index, so groups must not be
 * removed or reordered once sources exist. Bad percentages and an unreadable collection named
 * alone end in an exception, while an unreadable member of a directory is reported and dropped.
 * The listing is formatted from shares that have already been divided.
 */
#include "tool/shares.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "tool/options.h"
#include "tool/output.h"

namespace tool {
namespace {

// stat follows symbolic links, so a link to a directory counts as one. A path that cannot be
// examined counts as no directory, and its group then gets the strict handling of a collection
// named alone.
bool IsDirectoryPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The index is taken before the push, so it is the new group's own position. An argument without
// members still leaves a group, with no source pointing at it.
void AddGroup(Shares& shares, ShareGroup group, std::vector<Collection> members) {
  const std::size_t index = shares.groups.size();
  shares.groups.push_back(std::move(group));
  for (Collection& member : members) {
    ShareSource source;
    source.collection = std::move(member);
    source.group = index;
    shares.sources.push_back(std::move(source));
  }
}

std::string Percent(int percent) {
  return std::to_string(percent) + "%";
}

// Each group's share and each source's, from the percentages given and the
// quotations counted.
void Divide(Shares& shares, bool equal_files) {
  int given = 0;
  std::vector<std::size_t> rest;
  for (std::size_t g = 0; g < shares.groups.size(); ++g) {
    if (shares.groups[g].percent) {
      given += *shares.groups[g].percent;
    } else {
      rest.push_back(g);
    }
  }
  const bool any_percent = rest.size() < shares.groups.size();
  // Something must be left over exactly when an argument is there to take it: 30% and 70% alone
  // pass, 30% alone fails, and 30% and 70% beside an argument without a percentage fail too.
  if (given > 100) {
    throw ToolError("", "the percentages add up to " + Percent(given) + ", more than 100%");
  }
  if (any_percent && rest.empty() && given < 100) {
    throw ToolError(
        "", Percent(100 - given) + " is left to no collection: name one without a percentage");
  }
  if (!rest.empty() && given == 100) {
    throw ToolError(shares.groups[rest.front()].name,
                    "nothing is left for it: the percentages take 100%");
  }
  // Members of a directory were already counted while being opened. The floor at 0 keeps a
  // collection without any entry from counting as -1.
  for (ShareSource& source : shares.sources) {
    if (!source.counted) {
      source.quotations = NamingFailures(source.collection.name, [&] {
        return std::max<std::int64_t>(0, source.file->CountEntries() - 1);
      });
      source.counted = true;
    }
  }
  std::vector<std::int64_t> quotations(shares.groups.size(), 0);
  std::vector<std::int64_t> filled(shares.groups.size(), 0);  // sources with quotations
  for (const ShareSource& source : shares.sources) {
    quotations[source.group] += source.quotations;
    filled[source.group] += source.quotations > 0;
  }
  // With 30% on A, and B and C unmarked with 100 and 50 quotations, 0.7 is left: B gets 0.7 * 100
  // / 150 = 0.467 and C 0.233, or 0.35 each with equal_files.
  const double left = (100 - given) / 100.0;
  std::int64_t rest_quotations = 0;
  std::int64_t rest_filled = 0;
  for (const std::size_t g : rest) {
    rest_quotations += quotations[g];
    rest_filled += quotations[g] > 0;
  }
  for (std::size_t g = 0; g < shares.groups.size(); ++g) {
    ShareGroup& group = shares.groups[g];
    if (group.percent) {
      group.share = *group.percent / 100.0;
      // An argument given 0% may be empty, since nothing is to be drawn from it.
      if (group.share > 0 && quotations[g] == 0) {
        throw ToolError(group.name, "no quotation, and " + Percent(*group.percent) +
                                        " of the picks to come from it");
      }
    } else if (quotations[g] > 0) {
      // Neither divisor can be 0 here: this group has quotations and no percentage, so it is
      // itself part of both totals.
      group.share = equal_files ? left / static_cast<double>(rest_filled)
                                : left * static_cast<double>(quotations[g]) /
                                      static_cast<double>(rest_quotations);
    }
  }
  for (ShareSource& source : shares.sources) {
    const std::size_t g = source.group;
    // An empty source keeps the share 0 and takes no part in `filled`. For the others, a directory
    // with the share 0.6 and sources of 30 and 10 quotations gives them 0.45 and 0.15.
    if (source.quotations == 0) {
      continue;
    }
    source.share = equal_files ? shares.groups[g].share / static_cast<double>(filled[g])
                               : shares.groups[g].share * static_cast<double>(source.quotations) /
                                     static_cast<double>(quotations[g]);
  }
  shares.weighted = any_percent || equal_files;
}

}  // namespace

std::vector<ShareWord> ReadShareWords(const std::vector<std::string>& words) {
  std::vector<ShareWord> read;
  std::optional<int> pending;
  std::string pending_text;
  for (const std::string& word : words) {
    std::size_t digits = 0;
    while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') {
      ++digits;
    }
    // Only digits and dots may stand before the sign: "30%" and "30%WORD" are percentages, "a%b"
    // and "%" are arguments. "2.5%" is taken for a percentage too, so that it fails below instead
    // of being looked up as a file. A file whose name starts with "30%" can still be given as
    // "./30%...".
    const std::size_t sign = word.find('%');
    const bool percent_word =
        sign != std::string::npos && sign > 0 && word.find_first_not_of("0123456789.", 0) == sign;
    if (!percent_word) {
      read.push_back({pending, word});
      pending.reset();
      continue;
    }
    if (pending) {
      throw ToolError(pending_text, "a percentage needs a collection after it");
    }
    const std::optional<std::int64_t> value = WholeNumber(word.substr(0, sign), 0, 100);
    if (digits != sign || !value) {
      throw ToolError(word.substr(0, sign + 1), "a percentage is a whole number from 0 to 100");
    }
    if (sign + 1 < word.size()) {
      read.push_back({static_cast<int>(*value), word.substr(sign + 1)});
    } else {
      pending = static_cast<int>(*value);
      pending_text = word;
    }
  }
  if (pending) {
    throw ToolError(pending_text, "a percentage needs a collection after it");
  }
  return read;
}

Shares GatherShares(const Context& context, const std::vector<std::string>& words, bool all,
                    bool equal_files, ShareNeed need) {
  Shares shares;
  bool any_percent = false;
  if (!words.empty()) {
    for (const ShareWord& word : ReadShareWords(words)) {
      any_percent = any_percent || word.percent.has_value();
      AddGroup(shares, {word.argument, IsDirectoryPath(word.argument), word.percent, 0},
               ResolveCollections(context, word.argument));
    }
  } else if (all) {
    std::vector<Collection> user;
    std::vector<Collection> shipped;
    for (Collection& collection : DirectoryCollections(context)) {
      (collection.origin == Origin::Shipped ? shipped : user).push_back(std::move(collection));
    }
    if (user.empty() && shipped.empty()) {
      throw ToolError(context.directory, "no collection");
    }
    if (!user.empty()) {
      AddGroup(shares, {context.directory, true, std::nullopt, 0}, std::move(user));
    }
    if (!shipped.empty()) {
      AddGroup(shares, {context.shipped, true, std::nullopt, 0}, std::move(shipped));
    }
  } else {
    Collection active = ActiveCollection(context);
    const std::string name = active.name;
    AddGroup(shares, {name, false, std::nullopt, 0}, {std::move(active)});
  }
  // A collection that cannot be read among the others of a directory (an
  // empty .BIN a crash left, a damaged one) is named in one line, as list
  // names it, and passed over; named alone, its failure is the pick's.
  std::vector<ShareSource> readable;
  for (ShareSource& source : shares.sources) {
    if (!shares.groups[source.group].directory) {
      source.file = Open(source.collection);
      readable.push_back(std::move(source));
      continue;
    }
    try {
      source.file = NamingFailures(source.collection.name, [&] { return Open(source.collection); });
      // Counting inside the try means that damage which shows only while counting also drops the
      // collection, not the whole run.
      if (need != ShareNeed::Never) {
        source.quotations = NamingFailures(source.collection.name, [&] {
          return std::max<std::int64_t>(0, source.file->CountEntries() - 1);
        });
        source.counted = true;
      }
      readable.push_back(std::move(source));
    } catch (const ToolError& error) {
      Complain(context, error.what());
      shares.left_out = true;
    }
  }
  shares.sources = std::move(readable);
  if (shares.sources.empty()) {
    throw ToolError(shares.groups.front().name, "no collection that can be read");
  }
  // A single source without a percentage gets all the picks undivided. With Never the 1 goes to
  // the first source even when there are several, so the shares then carry no meaning.
  if (need == ShareNeed::Always ||
      (need == ShareNeed::Pick && (any_percent || shares.sources.size() > 1))) {
    Divide(shares, equal_files);
  } else {
    shares.groups.front().share = 1;
    shares.sources.front().share = 1;
  }
  return shares;
}

std::string ShareLines(const Shares& shares, bool raw) {
  std::string out;
  char percent[32];
  for (std::size_t g = 0; g < shares.groups.size(); ++g) {
    const ShareGroup& group = shares.groups[g];
    std::snprintf(percent, sizeof percent, "%5.2f%% ", group.share * 100);
    out += percent + ShowOnOneLine(group.name, raw) + "\n";
    if (!group.directory) {
      continue;
    }
    for (const ShareSource& source : shares.sources) {
      if (source.group == g) {
        std::snprintf(percent, sizeof percent, "    %5.2f%% ", source.share * 100);
        out += percent + ShowOnOneLine(source.collection.name, raw) + "\n";
      }
    }
  }
  return out;
}

}  // namespace tool
