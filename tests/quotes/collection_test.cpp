#include "quotes/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "quotes/converter.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"

namespace {

using quotes::CollectionKind;
using testing_support::ScratchDirectory;
using testing_support::ScriptedSource;
using testing_support::WriteBytes;

struct KindCase {
  const char* name;
  std::optional<CollectionKind> kind;
};

class KindsByName : public ::testing::TestWithParam<KindCase> {};

TEST_P(KindsByName, FollowTheLastThreeCharacters) {
  EXPECT_EQ(quotes::KindOfCollection(GetParam().name), GetParam().kind) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, KindsByName,
                         ::testing::Values(KindCase{"DEFAULT.DAT", CollectionKind::Text},
                                           KindCase{"quotes.dat", CollectionKind::Text},
                                           KindCase{"QUOTESDAT", CollectionKind::Text},
                                           KindCase{"DAT", CollectionKind::Text},
                                           KindCase{"Q.Bin", CollectionKind::Binary},
                                           KindCase{"Q.TXT", std::nullopt},
                                           KindCase{"AT", std::nullopt}, KindCase{"", std::nullopt},
                                           KindCase{"Q.DAT ", std::nullopt}));

const std::vector<std::string> kLines = {"The Title", "first", "", "a longer third one", "4"};

// The same lines as a text collection and as the converter's binary form:
// whatever a caller asks of one, the other answers alike.
class BothKinds : public ::testing::TestWithParam<CollectionKind> {
 protected:
  void SetUp() override {
    std::string text;
    for (const std::string& line : kLines) {
      text += line + "\r\n";
    }
    WriteBytes(dir_ / "Q.DAT", text);
    quotes::ConvertToBinary(dir_ / "Q.DAT", dir_ / "Q.BIN");
    collection_ = quotes::OpenCollection(
        dir_ / (GetParam() == CollectionKind::Text ? "Q.DAT" : "Q.BIN"), GetParam());
  }

  ScratchDirectory dir_;
  std::unique_ptr<quotes::Collection> collection_;
};

TEST_P(BothKinds, AnswerWhatTheFileHolds) {
  EXPECT_EQ(collection_->Kind(), GetParam());
  EXPECT_EQ(collection_->Title(), "The Title");
  EXPECT_EQ(collection_->CountEntries(), static_cast<std::int64_t>(kLines.size()));
  for (std::size_t i = 0; i < kLines.size(); ++i) {
    EXPECT_EQ(collection_->Entry(static_cast<std::int64_t>(i) + 1), kLines[i]);
  }
  std::vector<std::string> entries;
  collection_->ForEachEntry([&](std::int64_t entry, const std::string& bytes) {
    EXPECT_EQ(entry, static_cast<std::int64_t>(entries.size()) + 1);
    entries.push_back(bytes);
    return true;
  });
  EXPECT_EQ(entries, kLines);
  std::vector<std::int64_t> lengths;
  collection_->ForEachLength([&](std::int64_t, std::int64_t length) {
    lengths.push_back(length);
    return true;
  });
  EXPECT_EQ(lengths, (std::vector<std::int64_t>{9, 5, 0, 18, 1}));
}

TEST_P(BothKinds, AWalkStopsWhenTheVisitorSaysSo) {
  int visits = 0;
  collection_->ForEachEntry([&](std::int64_t, const std::string&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
  visits = 0;
  collection_->ForEachLength([&](std::int64_t, std::int64_t) { return ++visits < 3; });
  EXPECT_EQ(visits, 3);
}

TEST_P(BothKinds, PickNeverTheTitleAndTheTitleWhenAsked) {
  ScriptedSource source(testing_support::EvenlySpreadDraws(4));
  std::vector<std::string> picked;
  for (int i = 0; i < 4; ++i) {
    const quotes::QuotePick pick = collection_->PickQuote(i == 0, source);
    EXPECT_EQ(pick.title, i == 0 ? std::optional<std::string>("The Title") : std::nullopt);
    picked.push_back(pick.quote);
  }
  EXPECT_EQ(picked, (std::vector<std::string>(kLines.begin() + 1, kLines.end())));
}

TEST_P(BothKinds, TheIdentityChangesWithTheFile) {
  const auto before = collection_->Identity();
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(collection_->Identity(), before);
  WriteBytes(collection_->Path(), "Another\r\nfile altogether\r\n");
  EXPECT_NE(collection_->Identity(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BothKinds,
                         ::testing::Values(CollectionKind::Text, CollectionKind::Binary),
                         [](const auto& info) {
                           return std::string(quotes::KindName(info.param));
                         });

TEST(BinaryCollection, AWalkRefusesABrokenIndexWithItsFirstProblem) {
  ScratchDirectory dir;
  // The header, a count of 2 and one entry: the second does not fit.
  WriteBytes(dir / "B.BIN", std::string("Quote Binary File 1.20") + std::string("\x02\x00", 2) +
                                std::string("\x1f\x00\x00\x00\x01\x00", 6) + "X");
  const auto collection = quotes::OpenCollection(dir / "B.BIN", CollectionKind::Binary);
  try {
    collection->ForEachEntry([](std::int64_t, const std::string&) { return true; });
    FAIL() << "no problem reported";
  } catch (const quotes::CollectionProblem& problem) {
    EXPECT_STREQ(problem.what(), "count 2: the index does not fit in the file (31 bytes)");
  }
  EXPECT_THROW(collection->CountEntries(), quotes::CollectionProblem);
}

TEST(TextCollection, AnEntryPastTheEndFailsAsTheReaderDoes) {
  ScratchDirectory dir;
  WriteBytes(dir / "T.DAT", "Title\r\none\r\n");
  const auto collection = quotes::OpenCollection(dir / "T.DAT", CollectionKind::Text);
  try {
    collection->Entry(5);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Input past end of file");
  }
}

}  // namespace
