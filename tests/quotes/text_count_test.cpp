#include "quotes/text_count.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "quotes/collection.h"
#include "quotes/text_quote_file.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"

namespace {

using testing_support::CrLfLines;
using testing_support::ScratchDirectory;
using testing_support::ScriptedSource;
using testing_support::WriteBytes;

// Sets the file's modification time to `seconds` after the epoch.
void SetModified(const std::string& path, long seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Two versions of one collection of the same size whose quotations start at
// other places: a pick from the first version's starts in the second would
// give a piece of a line, not a line.
const std::vector<std::string> kFirst = {"T", "aaaa", "bbbb", "cccc", "dddd"};
const std::vector<std::string> kSecond = {"T", "a", "bbbbbbb", "cc", "ddddd"};

class KeptTextCount : public ::testing::Test {
 protected:
  void SetUp() override {
    quotes::ForgetTextCounts();
    path_ = dir_ / "Q.DAT";
    WriteBytes(path_, CrLfLines(kFirst));
    SetModified(path_, 1000000);
  }
  void TearDown() override { quotes::ForgetTextCounts(); }

  std::string Pick(double draw) {
    ScriptedSource source({draw});
    return quotes::ReadDatQuote(dir_.path(), "Q.DAT", false, source).quote;
  }

  ScratchDirectory dir_;
  std::string path_;
};

TEST_F(KeptTextCount, IsReusedWhileTheFileIsTheOneCounted) {
  EXPECT_EQ(quotes::KeptTextCount(path_), nullptr);
  EXPECT_EQ(Pick(0.3), "bbbb");
  const quotes::TextCount* kept = quotes::KeptTextCount(path_);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->quotations, 4u);
  for (const auto& [draw, quote] :
       std::vector<std::pair<double, std::string>>{{0.0, "aaaa"}, {0.6, "cccc"}, {0.9, "dddd"}}) {
    EXPECT_EQ(Pick(draw), quote);
    // The very count kept, not one taken again.
    EXPECT_EQ(quotes::KeptTextCount(path_), kept);
  }
}

TEST_F(KeptTextCount, IsTakenAgainWhenTheFileIsRewrittenWithTheSameSize) {
  EXPECT_EQ(Pick(0.3), "bbbb");
  ASSERT_NE(quotes::KeptTextCount(path_), nullptr);
  WriteBytes(path_, CrLfLines(kSecond));
  SetModified(path_, 2000000);  // the same size and inode, another time
  EXPECT_EQ(quotes::KeptTextCount(path_), nullptr);
  EXPECT_EQ(Pick(0.3), "bbbbbbb");
  EXPECT_EQ(Pick(0.9), "ddddd");
  ASSERT_NE(quotes::KeptTextCount(path_), nullptr);
}

TEST_F(KeptTextCount, IsTakenAgainWhenAnotherFileIsRenamedOverIt) {
  EXPECT_EQ(Pick(0.6), "cccc");
  WriteBytes(path_ + ".new", CrLfLines(kSecond));
  SetModified(path_ + ".new", 1000000);  // the same size and times, another inode
  ASSERT_EQ(std::rename((path_ + ".new").c_str(), path_.c_str()), 0);
  EXPECT_EQ(quotes::KeptTextCount(path_), nullptr);
  EXPECT_EQ(Pick(0.6), "cc");
}

TEST_F(KeptTextCount, ServesTheCollectionsEntriesAndCount) {
  auto collection = quotes::OpenCollection(path_, quotes::CollectionKind::Text);
  EXPECT_EQ(collection->CountEntries(), 5);
  const quotes::TextCount* kept = quotes::KeptTextCount(path_);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(collection->Entry(1), "T");
  EXPECT_EQ(collection->Entry(3), "bbbb");
  EXPECT_EQ(collection->Entry(5), "dddd");
  EXPECT_THROW(collection->Entry(6), platform::Failure);
  EXPECT_EQ(quotes::KeptTextCount(path_), kept);
  // Rewritten: the entries come from the new version, counted again.
  WriteBytes(path_, CrLfLines(kSecond));
  SetModified(path_, 3000000);
  EXPECT_EQ(collection->Entry(3), "bbbbbbb");
  EXPECT_EQ(collection->CountEntries(), 5);
  EXPECT_EQ(collection->Entry(4), "cc");
  // A walk to the end counts the file as well.
  quotes::ForgetTextCounts();
  collection->ForEachLength([](std::int64_t, std::int64_t) { return true; });
  ASSERT_NE(quotes::KeptTextCount(path_), nullptr);
  EXPECT_EQ(quotes::KeptTextCount(path_)->quotations, 4u);
  EXPECT_EQ(collection->Entry(2), "a");
}

}  // namespace
