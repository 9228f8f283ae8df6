#include "tool/pick.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "tool/collection.h"
#include "tool/json.h"
#include "tool/options.h"
#include "tool/shares.h"

namespace tool {
namespace {

// What the output holds before it is written out.
constexpr std::size_t kOutputBlock = 16 * 1024;

// Where the quotations of a block of lengths start: the block of entry 1
// opens with the title, which is no quotation.
std::size_t FirstQuotationOfBlock(std::int64_t first_entry) {
  return first_entry > 1 ? 0 : 1;
}

// One quotation picked: its source, its entry and its bytes.
struct Picked {
  std::size_t source = 0;
  std::int64_t entry = 0;
  std::string text;
};

// A set of quotations of one source, one bit each (bit i is entry i + 2),
// with a count for every block of bits so that the n-th member is found
// without a walk over all of them: the qualifying quotations, and those of
// them not picked yet.
class QuotationBits {
 public:
  // Every one of `size` quotations in the set.
  static QuotationBits All(std::uint64_t size) {
    QuotationBits bits;
    bits.words_.assign(static_cast<std::size_t>((size + 63) / 64), ~std::uint64_t{0});
    if (size % 64 != 0) {
      bits.words_.back() = (std::uint64_t{1} << (size % 64)) - 1;
    }
    bits.size_ = size;
    bits.members_ = size;
    bits.block_members_.assign(bits.words_.size() / kBlockWords + 1, 0);
    for (std::size_t w = 0; w < bits.words_.size(); ++w) {
      bits.block_members_[w / kBlockWords] +=
          static_cast<std::uint32_t>(std::popcount(bits.words_[w]));
    }
    return bits;
  }

  // The next quotation, in or out of the set.
  void Append(bool member) {
    if (size_ % 64 == 0) {
      words_.push_back(0);
      if (words_.size() > block_members_.size() * kBlockWords) {
        block_members_.push_back(0);
      }
    }
    if (member) {
      words_.back() |= std::uint64_t{1} << (size_ % 64);
      ++block_members_.back();
      ++members_;
    }
    ++size_;
  }

  std::uint64_t members() const { return members_; }

  bool Contains(std::uint64_t i) const {
    return i < size_ && (words_[static_cast<std::size_t>(i / 64)] >> (i % 64) & 1) != 0;
  }

  // The n-th member (from 0, below members()) in entry order.
  std::uint64_t Select(std::uint64_t n) const {
    std::size_t block = 0;
    for (; n >= block_members_[block]; ++block) {
      n -= block_members_[block];
    }
    std::size_t w = block * kBlockWords;
    for (;; ++w) {
      const auto here = static_cast<std::uint64_t>(std::popcount(words_[w]));
      if (n < here) {
        break;
      }
      n -= here;
    }
    std::uint64_t word = words_[w];
    for (; n > 0; --n) {
      word &= word - 1;  // the lowest member left out
    }
    return w * 64 + static_cast<std::uint64_t>(std::countr_zero(word));
  }

  void Remove(std::uint64_t i) {
    if (!Contains(i)) {
      return;
    }
    const auto w = static_cast<std::size_t>(i / 64);
    words_[w] &= ~(std::uint64_t{1} << (i % 64));
    --block_members_[w / kBlockWords];
    --members_;
  }

 private:
  static constexpr std::size_t kBlockWords = 64;

  std::vector<std::uint64_t> words_;
  std::vector<std::uint32_t> block_members_;
  std::uint64_t size_ = 0;
  std::uint64_t members_ = 0;
};

// The quotations picked from a source while they are few beside those it
// holds: their numbers (bit numbers of QuotationBits, from 0) in order, four
// bytes each where the bits would take one for every quotation.
class SeenList {
 public:
  // The list stays shorter than the bits for `size` quotations would be.
  static bool Fits(std::uint64_t seen, std::uint64_t size) {
    return size <= std::numeric_limits<std::uint32_t>::max() && seen * 32 < size;
  }

  std::size_t size() const { return seen_.size(); }
  const std::vector<std::uint32_t>& members() const { return seen_; }

  void Reserve(std::size_t n) { seen_.reserve(n); }

  // False when it was in the list already.
  bool Add(std::uint64_t i) {
    const auto at = std::lower_bound(seen_.begin(), seen_.end(), i);
    if (at != seen_.end() && *at == i) {
      return false;
    }
    seen_.insert(at, static_cast<std::uint32_t>(i));
    return true;
  }

  bool Contains(std::uint64_t i) const { return std::binary_search(seen_.begin(), seen_.end(), i); }

  // The n-th (from 0) quotation not in the list: before the k-th member
  // (from 0) lie seen_[k] - k that are not, a count that only grows.
  std::uint64_t NthNotIn(std::uint64_t n) const {
    std::size_t low = 0;
    std::size_t high = seen_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (seen_[middle] - middle <= n) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return n + low;
  }

  void Clear() { seen_.clear(); }
  void Release() { std::vector<std::uint32_t>().swap(seen_); }

 private:
  std::vector<std::uint32_t> seen_;
};

// Picks one quotation after another from the sources, by their shares and
// the filter, never one picked before while an unseen one is left; when
// every one has been seen, it starts over.
class Picker {
 public:
  // `picks`: how many picks the run will ask for, which says what is worth
  // noting at the count. With `leaving` (pick --all), a collection that
  // cannot be read is named on its error stream in one line, as list names
  // it, and passed over.
  Picker(Shares& shares, const Filter& filter, platform::UniformSource& source, std::string name,
         std::uint64_t picks, const Context* leaving = nullptr)
      : shares_(shares),
        filter_(filter),
        source_(source),
        name_(std::move(name)),
        leaving_(leaving),
        expected_picks_(picks) {
    unseen_.resize(shares_.sources.size());
    seen_list_.resize(shares_.sources.size());
    seen_.resize(shares_.sources.size());
    qualifying_bits_.resize(shares_.sources.size());
    block_qualifying_.resize(shares_.sources.size());
    qualifying_.resize(shares_.sources.size());
    counted_.resize(shares_.sources.size());
    left_out_.resize(shares_.sources.size());
    for (std::size_t i = 0; i < shares_.sources.size(); ++i) {
      Count(i);
    }
  }

  // True when a collection was passed over as unreadable.
  bool LeftOutAny() const {
    return std::find(left_out_.begin(), left_out_.end(), true) != left_out_.end();
  }

  // A collection is counted once, what qualifies noted one bit a
  // quotation (or found again among the lengths, see WalksRanks); a pick
  // then reads only the quotation it takes. A collection
  // replaced or rewritten meanwhile (its identity at the count and after the
  // taking differ, or it no longer holds the chosen one) is counted again;
  // one that changes every time is reported, never an empty quotation or a
  // mix of two versions. The quotation given stays valid until the next
  // call: its text's buffer is kept from pick to pick.
  const Picked& Next() {
    const Collection* changed = nullptr;
    for (int attempt = 0; attempt < kPickAttempts; ++attempt) {
      // The source drawn is checked after the taking; after a failed
      // attempt every source is looked at again before the next draw.
      for (std::size_t i = 0; attempt > 0 && i < shares_.sources.size(); ++i) {
        if (!left_out_[i] && (stale_ == i || shares_.sources[i].file->Identity() != counted_[i])) {
          Count(i);
        }
      }
      stale_ = kNone;
      bool picked = false;
      std::size_t from = 0;
      try {
        picked = Draw(from);
      } catch (const ToolError& error) {
        if (shares_.sources[from].file->Identity() == counted_[from]) {
          if (leaving_ == nullptr || !Available()) {
            throw;
          }
          LeaveOut(from, error);
          continue;
        }
      }
      if (picked && shares_.sources[from].file->Identity() == counted_[from]) {
        MarkSeen(from, picked_.entry);
        return picked_;
      }
      // Counted again before the next draw, whatever its identity says.
      stale_ = from;
      changed = &shares_.sources[from].collection;
    }
    throw ToolError(changed->name, "changed each time it was read (" +
                                       std::to_string(kPickAttempts) + " times); try again");
  }

  // One draw by the shares: the quotation, and in `from` its source; false
  // when the source no longer holds it as counted.
  bool Draw(std::size_t& from) {
    if (Available() == 0 && seen_total_ > 0) {
      for (std::size_t k = 0; k < seen_.size(); ++k) {
        ForgetSeen(k);
      }
      seen_total_ = 0;
    }
    if (Available() == 0) {
      throw ToolError(name_, filter_.Active() ? "no quotation qualifies" : "no quotation");
    }
    const double r = source_.Draw();
    std::size_t i = 0;
    std::uint64_t wanted = 0;
    if (!shares_.weighted) {
      // Every quotation as likely as any other: whole numbers, as /F counts.
      wanted = platform::ScaleToCount(r, Available());
      for (; wanted >= Left(i); ++i) {
        wanted -= Left(i);
      }
    } else {
      // The draw falls in one source's part of [0, 1); where in that part
      // picks among its quotations.
      double total = 0;
      for (std::size_t k = 0; k < qualifying_.size(); ++k) {
        total += Weight(k);
      }
      double at = r * total;
      std::size_t last = 0;
      for (i = 0; i < qualifying_.size(); ++i) {
        if (Weight(i) <= 0) {
          continue;
        }
        last = i;
        if (at < Weight(i)) {
          break;
        }
        at -= Weight(i);
      }
      if (i == qualifying_.size()) {
        i = last;  // r * total rounded up to the very end
        at = 0;
      }
      wanted = platform::ScaleToCount(at / Weight(i), Left(i));
    }
    from = i;
    return NthUnseen(i, wanted);
  }

 private:
  // The quotations of a source that qualify, counted without keeping their
  // text; a length filter reads lengths alone (a binary collection's index).
  std::uint64_t CountQualifying(std::size_t i) {
    ShareSource& source = shares_.sources[i];
    qualifying_bits_[i].reset();
    block_qualifying_[i].clear();
    return NamingFailures(source.collection.name, [&]() -> std::uint64_t {
      if (!filter_.Active()) {
        if (!source.counted) {
          source.quotations = std::max<std::int64_t>(0, source.file->CountEntries() - 1);
          source.counted = true;
        }
        return static_cast<std::uint64_t>(source.quotations);
      }
      QuotationBits bits;
      if (filter_.NeedsText()) {
        source.file->ForEachEntry([&](std::int64_t entry, const std::string& bytes) {
          if (entry > 1) {
            bits.Append(filter_.Qualifies(bytes));
          }
          return true;
        });
      } else if (WalksRanks(i)) {
        std::uint64_t qualifying = 0;
        const Filter::LengthRange range = filter_.Lengths();
        std::vector<std::uint64_t>& blocks = block_qualifying_[i];
        source.file->ForEachLengthBlock(
            [&](std::int64_t first, std::span<const std::int64_t> lengths) {
              std::uint64_t here = 0;
              for (std::size_t k = FirstQuotationOfBlock(first); k < lengths.size(); ++k) {
                here += range.Holds(lengths[k]) ? 1 : 0;
              }
              blocks.push_back(here);
              qualifying += here;
              return true;
            });
        return qualifying;
      } else {
        const Filter::LengthRange range = filter_.Lengths();
        source.file->ForEachLengthBlock(
            [&](std::int64_t first, std::span<const std::int64_t> lengths) {
              for (std::size_t k = FirstQuotationOfBlock(first); k < lengths.size(); ++k) {
                bits.Append(range.Holds(lengths[k]));
              }
              return true;
            });
      }
      qualifying_bits_[i] = std::move(bits);
      return qualifying_bits_[i]->members();
    });
  }

  // True when source i's qualifying quotations are found again by their
  // lengths at the pick rather than noted at the count: one pick by length
  // from a binary collection, whose lengths are its index, already read. A
  // bit for each of its quotations would cost the count as much again.
  bool WalksRanks(std::size_t i) const {
    return expected_picks_ == 1 && filter_.Active() && !filter_.NeedsText() &&
           shares_.sources[i].file->Kind() == quotes::CollectionKind::Binary;
  }

  // The `wanted`-th (0-based) qualifying quotation of source i not seen, by
  // a walk over the lengths: its bit number; none when the collection holds
  // fewer than counted. While none has been seen, a block of lengths whose
  // qualifying ones, as the count found them, all lie before it is passed
  // whole.
  std::optional<std::uint64_t> WalkToRank(std::size_t i, std::uint64_t wanted) {
    const SeenList& seen = seen_list_[i];
    const std::vector<std::uint64_t>& counted = block_qualifying_[i];
    const Filter::LengthRange range = filter_.Lengths();
    std::optional<std::uint64_t> found;
    std::size_t block = 0;
    shares_.sources[i].file->ForEachLengthBlock(
        [&](std::int64_t first, std::span<const std::int64_t> lengths) {
          if (seen.size() == 0 && block < counted.size() && counted[block] <= wanted) {
            wanted -= counted[block++];
            return true;
          }
          ++block;
          for (std::size_t k = FirstQuotationOfBlock(first); k < lengths.size(); ++k) {
            if (!range.Holds(lengths[k])) {
              continue;
            }
            const auto index = static_cast<std::uint64_t>(first - 2) + k;
            if (seen.size() > 0 && seen.Contains(index)) {
              continue;
            }
            if (wanted-- == 0) {
              found = index;
              return false;
            }
          }
          return true;
        });
    return found;
  }

  // Unseen qualifying quotations of source i; a source with no share has none.
  std::uint64_t Left(std::size_t i) const {
    if (shares_.weighted && !(shares_.sources[i].share > 0)) {
      return 0;
    }
    return qualifying_[i] - std::min<std::uint64_t>(qualifying_[i], seen_[i]);
  }

  std::uint64_t Available() const {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < qualifying_.size(); ++i) {
      total += Left(i);
    }
    return total;
  }

  // Source i's chance now: its share spread over its quotations, for each
  // of those left.
  double Weight(std::size_t i) const {
    const ShareSource& source = shares_.sources[i];
    if (Left(i) == 0 || source.quotations <= 0) {
      return 0;
    }
    return source.share / static_cast<double>(source.quotations) * static_cast<double>(Left(i));
  }

  // The `wanted`-th (0-based) unseen qualifying quotation of source i, found
  // among the bits of the count; only its text is read. None when the
  // collection no longer holds it as counted.
  bool NthUnseen(std::size_t i, std::uint64_t wanted) {
    ShareSource& source = shares_.sources[i];
    return NamingFailures(source.collection.name, [&]() -> bool {
      std::uint64_t index = wanted;
      if (WalksRanks(i)) {
        const std::optional<std::uint64_t> walked = WalkToRank(i, wanted);
        if (!walked) {
          return false;
        }
        index = *walked;
      } else if (unseen_[i]) {
        index = unseen_[i]->Select(wanted);
      } else if (seen_list_[i].size() > 0) {
        index = seen_list_[i].NthNotIn(wanted);
      } else if (qualifying_bits_[i]) {
        index = qualifying_bits_[i]->Select(wanted);
      }
      picked_.source = i;
      picked_.entry = static_cast<std::int64_t>(index) + 2;
      // The identity is looked at after the read (Next).
      source.file->ReadEntryOfVersion(picked_.entry, counted_[i], picked_.text);
      // Not what was counted: it changed.
      return !filter_.NeedsText() || filter_.Qualifies(picked_.text);
    });
  }

  // The quotation is left out of the draws until every one has been seen.
  // While every quotation qualifies and few have been picked, those picked
  // are listed instead: the bits would take a bit for every quotation from
  // the first pick on (76 KB for 600,000 of them).
  void MarkSeen(std::size_t i, std::int64_t entry) {
    const auto index = static_cast<std::uint64_t>(entry - 2);
    SeenList& list = seen_list_[i];
    if (WalksRanks(i)) {
      // The walk passes over those listed.
      if (list.Add(index)) {
        ++seen_[i];
        ++seen_total_;
      }
      return;
    }
    if (!unseen_[i] && !qualifying_bits_[i] && SeenList::Fits(list.size() + 1, qualifying_[i])) {
      if (list.size() == 0) {
        std::uint64_t room = std::min<std::uint64_t>(expected_picks_, qualifying_[i] / 32);
        list.Reserve(static_cast<std::size_t>(room));
      }
      if (index < qualifying_[i] && list.Add(index)) {
        ++seen_[i];
        ++seen_total_;
      }
      return;
    }
    if (!unseen_[i]) {
      unseen_[i] = qualifying_bits_[i] ? *qualifying_bits_[i] : QuotationBits::All(qualifying_[i]);
      // Those listed so far, already counted as seen.
      for (const std::uint32_t seen : list.members()) {
        unseen_[i]->Remove(seen);
      }
      list.Release();
    }
    const std::uint64_t before = unseen_[i]->members();
    unseen_[i]->Remove(static_cast<std::uint64_t>(entry - 2));
    if (unseen_[i]->members() < before) {
      ++seen_[i];
      ++seen_total_;
    }
  }

  void ForgetSeen(std::size_t i) {
    unseen_[i].reset();
    seen_list_[i].Clear();
    seen_[i] = 0;
  }

  // Counts source i afresh, noting the file it counted.
  void Count(std::size_t i) {
    ShareSource& source = shares_.sources[i];
    source.counted = false;
    const std::optional<platform::FileIdentity> before = source.file->Identity();
    try {
      qualifying_[i] = CountQualifying(i);
    } catch (const ToolError& error) {
      if (leaving_ == nullptr || source.file->Identity() != before) {
        throw;
      }
      LeaveOut(i, error);
      return;
    }
    seen_total_ -= std::min<std::uint64_t>(seen_total_, seen_[i]);
    ForgetSeen(i);
    counted_[i] = before;
  }

  void LeaveOut(std::size_t i, const ToolError& error) {
    Complain(*leaving_, error.what());
    left_out_[i] = true;
    qualifying_[i] = 0;
    qualifying_bits_[i].reset();
    block_qualifying_[i].clear();
    seen_total_ -= std::min<std::uint64_t>(seen_total_, seen_[i]);
    ForgetSeen(i);
  }

  static constexpr int kPickAttempts = 5;

  Shares& shares_;
  const Filter& filter_;
  platform::UniformSource& source_;
  std::string name_;
  const Context* leaving_;
  std::uint64_t expected_picks_;
  std::vector<std::optional<platform::FileIdentity>> counted_;
  std::vector<bool> left_out_;
  std::vector<std::uint64_t> qualifying_;
  // What qualifies, by quotation; none when every quotation does.
  std::vector<std::optional<QuotationBits>> qualifying_bits_;
  // How many qualify in each block of lengths, where a pick walks them.
  std::vector<std::vector<std::uint64_t>> block_qualifying_;
  // What qualifies and has not been picked; none when nothing has been.
  std::vector<std::optional<QuotationBits>> unseen_;
  // Those picked while they are few and every quotation qualifies, or where
  // the pick walks the lengths.
  std::vector<SeenList> seen_list_;
  std::vector<std::uint64_t> seen_;
  std::uint64_t seen_total_ = 0;
  Picked picked_;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t stale_ = kNone;
};

// Output written a block at a time; what goes to standard error between
// (-c, -m) waits until standard output is out, so that the two keep their
// order on a terminal.
class Output {
 public:
  explicit Output(const Context& context) : context_(context) {}

  // The buffer never grows past one block: a text that would take it over
  // sends what it holds first, and one of a block or more goes out as it is.
  void Add(const std::string& text) {
    if (!out_.empty() && out_.size() + text.size() > kOutputBlock) {
      Flush();
    }
    if (text.size() >= kOutputBlock) {
      WriteOut(context_.out, text);
      return;
    }
    if (out_.capacity() < kOutputBlock) {
      out_.reserve(kOutputBlock);
    }
    out_ += text;
  }

  void Name(const std::string& name) {
    Flush();
    if (std::fflush(context_.out) != 0 && IsClosedPipe(errno)) {
      throw OutputClosed();
    }
    const std::string line = "(" + ShowOnOneLine(name, context_.raw) + ")\n%\n";
    std::fwrite(line.data(), 1, line.size(), context_.err);
  }

  void Flush() {
    WriteOut(context_.out, out_);
    out_.clear();
  }

 private:
  const Context& context_;
  std::string out_;
};

std::string JsonLine(const std::string& text, const Collection& collection, std::int64_t entry,
                     bool raw) {
  return "{\"text\": " + JsonString(ShowText(text, raw)) +
         ", \"collection\": " + JsonName(collection.name) +
         ", \"entry\": " + std::to_string(entry) + "}\n";
}

// pick -m: every quotation of every source that matches, in order.
int ListMatches(const Context& context, const PickOptions& options, Shares& shares) {
  Output output(context);
  std::uint64_t matches = 0;
  bool left_out = shares.left_out;
  for (ShareSource& source : shares.sources) {
    bool named = false;
    const auto each = [&] {
      source.file->ForEachEntry([&](std::int64_t entry, const std::string& bytes) {
        if (entry == 1 || !options.every_match->Matches(bytes) ||
            !options.filter.Qualifies(bytes)) {
          return true;
        }
        ++matches;
        if (options.json) {
          output.Add(JsonLine(bytes, source.collection, entry, options.show.raw));
          return true;
        }
        if (!named) {
          output.Name(source.collection.name);
          named = true;
        }
        output.Add(ShowQuotation(bytes, options.show) + "%\n");
        return true;
      });
    };
    if (!shares.groups[source.group].directory) {
      NamingFailures(source.collection.name, each);
      continue;
    }
    // One of a directory's collections that fails is named and passed over.
    try {
      NamingFailures(source.collection.name, each);
    } catch (const ToolError& error) {
      output.Flush();
      Complain(context, error.what());
      left_out = true;
    }
  }
  output.Flush();
  if (matches == 0) {
    Complain(context, "no quotation matches the pattern");
    return kExitFailure;
  }
  return left_out ? kExitFailure : kExitOk;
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

unsigned WaitSeconds(std::int64_t length) {
  constexpr std::int64_t kBytesASecond = 20;
  constexpr std::int64_t kLeast = 6;
  return static_cast<unsigned>(std::min<std::int64_t>(std::max(length / kBytesASecond, kLeast),
                                                      std::numeric_limits<unsigned>::max()));
}

int RunPick(const Context& context, const PickOptions& options) {
  DailySource daily(context.now);
  platform::UniformSource& source = options.daily ? daily : *context.source;
  if (options.list_shares) {
    const Shares shares = GatherShares(context, options.collections, options.all,
                                       options.equal_files, ShareNeed::Always);
    const std::string lines = ShareLines(shares, context.raw);
    std::fwrite(lines.data(), 1, lines.size(), context.err);
    return shares.left_out ? kExitFailure : kExitOk;
  }
  ShowOptions show = options.show;
  WrapToTerminal(context.out, show);
  PickOptions shown = options;
  shown.show = show;
  if (options.every_match) {
    Shares shares = GatherShares(context, options.collections, options.all, options.equal_files,
                                 ShareNeed::Never);
    return ListMatches(context, shown, shares);
  }
  Shares shares =
      GatherShares(context, options.collections, options.all, options.equal_files, ShareNeed::Pick);
  const std::string name = shares.sources.size() == 1 ? shares.sources.front().collection.name
                                                      : shares.groups.front().name;
  Output output(context);
  std::int64_t shown_length = 0;
  bool left_out = shares.left_out;
  if (shares.sources.size() == 1 && !options.filter.Active() && options.count == 1 &&
      !options.json) {
    // One pick by the program's own readers: what /F does with the collection.
    ShareSource& only = shares.sources.front();
    const std::string quotation = NamingFailures(
        only.collection.name, [&] { return only.file->PickQuote(false, source).quote; });
    if (options.name_source) {
      output.Name(only.collection.name);
    }
    output.Add(ShowQuotation(quotation, show));
    shown_length = static_cast<std::int64_t>(quotation.size()) + 1;
  } else {
    Picker picker(shares, options.filter, source, name, static_cast<std::uint64_t>(options.count),
                  options.all ? &context : nullptr);
    for (std::int64_t i = 0; i < options.count; ++i) {
      const Picked& picked = picker.Next();
      const Collection& collection = shares.sources[picked.source].collection;
      shown_length += static_cast<std::int64_t>(picked.text.size()) + 1;
      if (options.json) {
        output.Add(JsonLine(picked.text, collection, picked.entry, context.raw));
        continue;
      }
      if (i > 0) {
        output.Add("%\n");
      }
      if (options.name_source) {
        output.Name(collection.name);
      }
      output.Add(ShowQuotation(picked.text, show));
    }
    left_out = left_out || picker.LeftOutAny();
  }
  output.Flush();
  if (options.wait) {
    if (std::fflush(context.out) != 0 && IsClosedPipe(errno)) {
      throw OutputClosed();
    }
    context.sleep(WaitSeconds(shown_length));
  }
  // A collection passed over as unreadable was named; the run says so.
  return left_out ? kExitFailure : kExitOk;
}

// The subcommand: its options, and the run that takes what they held.
namespace {

SubcommandRun DeclarePick(CLI::App& command) {
  struct Parsed {
    PickOptions options;
    std::string short_length, long_length, match, every_match, length = "160";
    bool ignore_case = false, fortune_short = false, fortune_long = false;
  };
  auto p = std::make_shared<Parsed>();
  command.add_option("COLLECTION", p->options.collections,
                     "collections, cookie files and directories, each perhaps after a share "
                     "(30% FILE) (default: the active one)");
  // Flags with a default value: "--short" means 160, "--short=N" N, and a
  // word after "--short" stays the collection's name.
  command.add_flag("--short{160}", p->short_length, "only quotations of at most N bytes (160)")
      ->option_text("[=N]")
      ->check(NumberFrom(0, kMostBytes));
  command.add_flag("--long{160}", p->long_length, "only quotations of more than N bytes (160)")
      ->option_text("[=N]")
      ->check(NumberFrom(0, kMostBytes));
  command
      .add_option("--match", p->match,
                  "only quotations that match the extended regex; one of them is picked")
      ->check(Matchable());
  command.add_flag("-i,--ignore-case", p->ignore_case, "--match and -m without regard to case");
  command.add_flag("--all", p->options.all,
                   "pick among the quotations of every collection of the search path");
  command
      .add_option_function<std::string>(
          "--count",
          [p](const std::string& text) { p->options.count = *WholeNumber(text, 1, kMostPicks); },
          "N picks, separated by lines holding %, none twice while others are unseen")
      ->type_name("N")
      ->check(NumberFrom(1, kMostPicks));
  command.add_flag("--daily", p->options.daily, "the same quotation all day, another the next");
  command.add_flag("--json", p->options.json,
                   "one JSON object a quotation: its text, collection and entry");
  AddShowOptions(command, p->options.show);
  // fortune's options, with fortune's spellings and meanings.
  command.add_flag("-e", p->options.equal_files,
                   "fortune's -e: every file an equal share, not one by its size");
  command.add_flag("-c", p->options.name_source,
                   "fortune's -c: the collection of each quotation, on standard error");
  command.add_flag("-f", p->options.list_shares,
                   "fortune's -f: the collections that would be searched and their shares, "
                   "on standard error; nothing is picked");
  command.add_flag("-s", p->fortune_short,
                   "fortune's -s: only quotations of at most N bytes with their line end (-n)");
  command.add_flag("-l", p->fortune_long,
                   "fortune's -l: only quotations of more than N bytes with their line end (-n)");
  command.add_option("-n", p->length, "fortune's -n: the N of -s and -l (160)")
      ->type_name("N")
      ->check(NumberFrom(0, kMostBytes));
  command
      .add_option("-m", p->every_match,
                  "fortune's -m: every quotation that matches the basic regex, each "
                  "collection's name on standard error")
      ->type_name("PATTERN");
  command.add_flag("-w", p->options.wait,
                   "fortune's -w: wait after the quotation, a second for each 20 bytes, six "
                   "at least");
  command.get_option("--all")->excludes(command.get_option("COLLECTION"));
  for (const char* name : {"-m", "--count", "--daily", "--json", "-w"}) {
    command.get_option("-f")->excludes(command.get_option(name));
  }
  for (const char* name : {"--count", "--daily", "-w"}) {
    command.get_option("-m")->excludes(command.get_option(name));
  }
  return [p, &command](const Context& context) {
    PickOptions& options = p->options;
    if (command.count("--short") > 0) {
      options.filter.at_most = WholeNumber(p->short_length, 0, kMostBytes);
    }
    if (command.count("--long") > 0) {
      options.filter.more_than = WholeNumber(p->long_length, 0, kMostBytes);
    }
    // fortune counts the line end after a quotation: short is at most N
    // bytes with it, N - 1 without.
    const std::int64_t length = *WholeNumber(p->length, 0, kMostBytes) - 1;
    if (p->fortune_short) {
      options.filter.at_most = std::min(options.filter.at_most.value_or(length), length);
    }
    if (p->fortune_long) {
      options.filter.more_than = std::max(options.filter.more_than.value_or(length), length);
    }
    if (!p->match.empty()) {
      options.filter.pattern = std::make_shared<Pattern>(p->match, p->ignore_case);
    }
    if (command.count("-m") > 0) {
      options.every_match =
          std::make_shared<Pattern>(p->every_match, p->ignore_case, PatternSyntax::Basic);
    }
    options.show.raw = context.raw;
    return RunPick(context, options);
  };
}

}  // namespace

const Subcommand kPickCommand{"pick", "quotations at random to standard output", DeclarePick};

}  // namespace tool
