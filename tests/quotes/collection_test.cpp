/*
 * Tests that text, binary and strfile cookie files answer alike through one Collection interface,
 * and that names and contents lead to the right kind. The main fixture writes the same quotations
 * in seven forms, opens the one its parameter names and puts the same questions to each. Entry 1
 * is the title throughout, so quotations start at entry 2. The later tests take up what is
 * particular to a kind: broken binary indexes, cookie indexes that disagree with their file, and
 * cookie files that have no index and must be walked.
 */
#include "quotes/collection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "quotes/converter.h"
#include "quotes/cookie_collection.h"
#include "quotes/strfile_index.h"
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

// Neither a dot nor upper case is needed, only the last three characters: "Q.DAT " ends in "AT "
// and so has no kind, and "AT" is too short to have one.
INSTANTIATE_TEST_SUITE_P(Table, KindsByName,
                         ::testing::Values(KindCase{"DEFAULT.DAT", CollectionKind::Text},
                                           KindCase{"quotes.dat", CollectionKind::Text},
                                           KindCase{"QUOTESDAT", CollectionKind::Text},
                                           KindCase{"DAT", CollectionKind::Text},
                                           KindCase{"Q.Bin", CollectionKind::Binary},
                                           KindCase{"Q.TXT", std::nullopt},
                                           KindCase{"AT", std::nullopt}, KindCase{"", std::nullopt},
                                           KindCase{"Q.DAT ", std::nullopt}));

// The empty line is there on purpose: it must stay an entry of length 0 in every form, and must
// not be dropped or end a walk early.
const std::vector<std::string> kLines = {"The Title", "first", "", "a longer third one", "4"};

using testing_support::StrfileIndexOf;

// The quotations of kLines as a cookie file, and where each cookie starts
// and the file ends.
const std::string kCookies = "first\n%\n\n%\na longer third one\n%\n4\n%\n";
// "first", a line feed and the delimiter line take 8 bytes, so the second cookie starts at 8. It
// is a lone line feed, which makes it an empty entry, and ends with its delimiter at 11. Four
// cookies thus need five offsets.
const std::vector<std::uint32_t> kCookieOffsets = {0, 8, 11, 32, 36};

// Takes a copy because Rot13 works in place. The cipher changes letters only, so delimiter lines
// and line feeds stay where they are and kCookieOffsets holds for the rotated file too.
std::string Rotated(std::string bytes) {
  quotes::Rot13(bytes);
  return bytes;
}

// The same quotations in every kind of file the collections read: whatever
// a caller asks of one, the others answer alike. A cookie file's title is
// its name.
struct FileCase {
  const char* name;
  CollectionKind kind;
  const char* file;
  std::string title;
};

class AllKinds : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    std::string text;
    for (const std::string& line : kLines) {
      text += line + "\r\n";
    }
    WriteBytes(dir_ / "Q.DAT", text);
    // Needs Q.DAT from the line above, so the binary form is only as right as the converter, which
    // has its own tests.
    quotes::ConvertToBinary(dir_ / "Q.DAT", dir_ / "Q.BIN");
    // Has no index beside it, so its cookies must be found by walking the file; the other cookie
    // files each get one.
    WriteBytes(dir_ / "plain", kCookies);
    WriteBytes(dir_ / "indexed", kCookies);
    WriteBytes(dir_ / "indexed.dat", StrfileIndexOf(kCookieOffsets, 0));
    // As strfile -r leaves it: every offset shuffled, the end among them.
    WriteBytes(dir_ / "shuffled", kCookies);
    // The end, 36, stands third here, so a reader cannot take the last offset for the end of the
    // file. The entries are still expected in file order.
    WriteBytes(dir_ / "shuffled.dat", StrfileIndexOf({32, 0, 36, 11, 8}, quotes::kStrfileRandom));
    // As strfile -o leaves it: the cookies sorted by their text.
    WriteBytes(dir_ / "ordered", kCookies);
    // These offsets lead to "4", "a longer third one", "first" and the empty cookie. As with the
    // shuffled index, the answers must come in file order and not in this one.
    WriteBytes(dir_ / "ordered.dat", StrfileIndexOf({32, 11, 0, 8, 36}, quotes::kStrfileOrdered));
    WriteBytes(dir_ / "rot13", Rotated(kCookies));
    WriteBytes(dir_ / "rot13.dat", StrfileIndexOf(kCookieOffsets, quotes::kStrfileRotated));
    collection_ = quotes::OpenCollection(dir_ / GetParam().file, GetParam().kind);
  }

  std::vector<std::string> Expected() const {
    std::vector<std::string> entries = kLines;
    entries.front() = GetParam().title;
    return entries;
  }

  // Declared before collection_, and so destroyed after it: the collection is gone before the
  // directory it reads from.
  ScratchDirectory dir_;
  std::unique_ptr<quotes::Collection> collection_;
};

TEST_P(AllKinds, AnswerWhatTheFileHolds) {
  const std::vector<std::string> expected = Expected();
  EXPECT_EQ(collection_->Kind(), GetParam().kind);
  EXPECT_EQ(collection_->Title(), GetParam().title);
  EXPECT_EQ(collection_->CountEntries(), static_cast<std::int64_t>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Entries are numbered from 1, so kLines[1], "first", is entry 2.
    EXPECT_EQ(collection_->Entry(static_cast<std::int64_t>(i) + 1), expected[i]);
  }
  std::vector<std::string> entries;
  collection_->ForEachEntry([&](std::int64_t entry, const std::string& bytes) {
    // The visitor must see the entries numbered without a gap, the title as 1.
    EXPECT_EQ(entry, static_cast<std::int64_t>(entries.size()) + 1);
    entries.push_back(bytes);
    return true;
  });
  EXPECT_EQ(entries, expected);
  std::vector<std::int64_t> lengths;
  collection_->ForEachLength([&](std::int64_t, std::int64_t length) {
    lengths.push_back(length);
    return true;
  });
  EXPECT_EQ(lengths, (std::vector<std::int64_t>{static_cast<std::int64_t>(GetParam().title.size()),
                                                5, 0, 18, 1}));
  // A shuffled or sorted index is in order as it is: the check must not take its offsets for wrong
  // starts.
  EXPECT_EQ(collection_->Problems(), std::vector<std::string>{});
}

TEST_P(AllKinds, AWalkStopsWhenTheVisitorSaysSo) {
  int visits = 0;
  // The visitor returns true on the first visit and false on the second, so a count of 2 shows
  // that the walk ended there and did not finish the five entries.
  collection_->ForEachEntry([&](std::int64_t, const std::string&) { return ++visits < 2; });
  EXPECT_EQ(visits, 2);
  visits = 0;
  collection_->ForEachLength([&](std::int64_t, std::int64_t) { return ++visits < 3; });
  EXPECT_EQ(visits, 3);
}

TEST_P(AllKinds, PickNeverTheTitleAndTheTitleWhenAsked) {
  // Four draws for four quotations: the comparison below holds only if they land on entries 2 to 5
  // in turn, each once. Were the title part of the draw, it would turn up among them or shift the
  // others.
  ScriptedSource source(testing_support::EvenlySpreadDraws(4));
  std::vector<std::string> picked;
  for (int i = 0; i < 4; ++i) {
    const quotes::QuotePick pick = collection_->PickQuote(i == 0, source);
    // The title comes back only from the first pick, which asked for it; the others must leave it
    // unset, not empty.
    EXPECT_EQ(pick.title, i == 0 ? std::optional<std::string>(GetParam().title) : std::nullopt);
    picked.push_back(pick.quote);
  }
  EXPECT_EQ(picked, (std::vector<std::string>(kLines.begin() + 1, kLines.end())));
}

TEST_P(AllKinds, TheIdentityChangesWithTheFile) {
  const auto before = collection_->Identity();
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(collection_->Identity(), before);
  // The new text has 26 bytes, against 43 in Q.DAT, 87 in Q.BIN and 36 in a cookie file, so the
  // size changes along with the contents whichever kind is open.
  WriteBytes(collection_->Path(), "Another\r\nfile altogether\r\n");
  EXPECT_NE(collection_->Identity(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AllKinds,
    ::testing::Values(FileCase{"text", CollectionKind::Text, "Q.DAT", "The Title"},
                      FileCase{"binary", CollectionKind::Binary, "Q.BIN", "The Title"},
                      FileCase{"cookie", CollectionKind::Cookie, "plain", "plain"},
                      FileCase{"cookie_indexed", CollectionKind::Cookie, "indexed", "indexed"},
                      FileCase{"cookie_shuffled", CollectionKind::Cookie, "shuffled", "shuffled"},
                      FileCase{"cookie_ordered", CollectionKind::Cookie, "ordered", "ordered"},
                      FileCase{"cookie_rot13", CollectionKind::Cookie, "rot13", "rot13"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BinaryCollection, AWalkRefusesABrokenIndexWithItsFirstProblem) {
  ScratchDirectory dir;
  // The header, a count of 2 and one entry: the second does not fit.
  WriteBytes(dir / "B.BIN", std::string("Quote Binary File 1.20") + std::string("\x02\x00", 2) +
                                std::string("\x1f\x00\x00\x00\x01\x00", 6) + "X");
  // Opening must succeed even though the index is broken; the problem is raised by the calls that
  // use the index.
  const auto collection = quotes::OpenCollection(dir / "B.BIN", CollectionKind::Binary);
  try {
    collection->ForEachEntry([](std::int64_t, const std::string&) { return true; });
    FAIL() << "no problem reported";
  } catch (const quotes::CollectionProblem& problem) {
    // Two entries need 22 + 2 + 2 * 6 = 36 bytes, but the file ends after 31: the header, the
    // count, one entry and the "X".
    EXPECT_STREQ(problem.what(), "count 2: the index does not fit in the file (31 bytes)");
  }
  EXPECT_THROW(collection->CountEntries(), quotes::CollectionProblem);
}

TEST(TextCollection, AnEntryPastTheEndFailsAsTheReaderDoes) {
  ScratchDirectory dir;
  WriteBytes(dir / "T.DAT", "Title\r\none\r\n");
  const auto collection = quotes::OpenCollection(dir / "T.DAT", CollectionKind::Text);
  try {
    // The file has two entries. Entry 5 is looked for by reading on, so the failure is the
    // reader's own and not a CollectionProblem.
    collection->Entry(5);
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), "Input past end of file");
  }
}

struct FileKindCase {
  const char* name;
  std::string bytes;
  std::optional<CollectionKind> kind;
};

class KindsOfFiles : public ::testing::TestWithParam<FileKindCase> {};

// What velmora-tool takes a file for: DAT and BIN by the name, strfile's
// index never, any other name a cookie file by what it holds.
TEST_P(KindsOfFiles, FollowTheNameThenTheContents) {
  ScratchDirectory dir;
  // Has no delimiter line, so only the index beside it can make it a cookie file. The "indexed"
  // case below relies on this pair.
  WriteBytes(dir / "indexed", "one\n");
  WriteBytes(dir / "indexed.dat", StrfileIndexOf({0, 4}, 0));
  WriteBytes(dir / GetParam().name, GetParam().bytes);
  EXPECT_EQ(quotes::KindOfFile(dir / GetParam().name, GetParam().name), GetParam().kind);
}

// Contents count only where the name does not decide. A delimiter is a line holding the one
// character and nothing else: "%" with a carriage return, "%%" and "% " are not. The program does
// have such a line, but also a NUL, and is refused. Its literal is in two parts because the E
// would otherwise be read as a third hex digit of the escape.
INSTANTIATE_TEST_SUITE_P(
    Table, KindsOfFiles,
    ::testing::Values(FileKindCase{"Q.DAT", "Title\r\none\r\n", CollectionKind::Text},
                      FileKindCase{"Q.BIN", "anything", CollectionKind::Binary},
                      // A cookie file whose name ends in DAT is a text collection by its name.
                      FileKindCase{"cookies.dat", "one\n%\ntwo\n", CollectionKind::Text},
                      FileKindCase{"wisdom.dat", StrfileIndexOf({0, 4}, 0), std::nullopt},
                      FileKindCase{"WISDOM.DAT", StrfileIndexOf({0, 4, 9}, 0, '#', 1),
                                   std::nullopt},
                      FileKindCase{"wisdom", "one\n%\ntwo\n", CollectionKind::Cookie},
                      FileKindCase{"starts", "%\none\n", CollectionKind::Cookie},
                      FileKindCase{"indexed", "one\n", CollectionKind::Cookie},
                      FileKindCase{"notes.txt", "a line\nanother\n", std::nullopt},
                      FileKindCase{"crlf", "one\r\n%\r\ntwo\r\n", std::nullopt},
                      FileKindCase{"percents", "one\n%%\n% \n", std::nullopt},
                      FileKindCase{"program",
                                   std::string("\x7f"
                                               "ELF\0\n%\n",
                                               8),
                                   std::nullopt},
                      FileKindCase{"empty", "", std::nullopt}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        // GoogleTest allows only letters, digits and underscores in a test name, so the dot of
        // "Q.DAT" has to go. The cast is needed because isalnum is undefined for negative values.
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      // The index keeps names apart that become equal once their other characters are replaced.
      return name + std::to_string(info.index);
    });

TEST(KindOfListedFile, ACookieFileOfADirectoryHasItsIndex) {
  // As fortune takes a directory: without its index a cookie file is left
  // out, the way fortune's manual says to leave one out.
  ScratchDirectory dir;
  WriteBytes(dir / "indexed", "one\n");
  WriteBytes(dir / "indexed.dat", StrfileIndexOf({0, 4}, 0));
  WriteBytes(dir / "plain", "one\n%\ntwo\n");
  WriteBytes(dir / "Q.DAT", "Title\r\none\r\n");
  EXPECT_EQ(quotes::KindOfListedFile(dir / "indexed", "indexed"), CollectionKind::Cookie);
  EXPECT_EQ(quotes::KindOfListedFile(dir / "indexed.dat", "indexed.dat"), std::nullopt);
  // The same file gets two answers: left out when a directory is listed, since it has no index,
  // but taken as a cookie file when it is named directly.
  EXPECT_EQ(quotes::KindOfListedFile(dir / "plain", "plain"), std::nullopt);
  EXPECT_EQ(quotes::KindOfFile(dir / "plain", "plain"), CollectionKind::Cookie);
  EXPECT_EQ(quotes::KindOfListedFile(dir / "Q.DAT", "Q.DAT"), CollectionKind::Text);
}

TEST(CookieCollection, AnIndexThatNoLongerFitsIsLeftAsideAndReported) {
  ScratchDirectory dir;
  WriteBytes(dir / "c", kCookies);
  WriteBytes(dir / "c.dat", StrfileIndexOf(kCookieOffsets, 0));
  // Puts 6 bytes and one cookie in front without renewing the index, so the file is now 42 bytes
  // long while the index still ends at 36.
  WriteBytes(dir / "c", "new\n%\n" + kCookies);
  const auto collection = quotes::OpenCollection(dir / "c", CollectionKind::Cookie);
  EXPECT_EQ(collection->CountEntries(), 6);
  EXPECT_EQ(collection->Entry(2), "new");
  EXPECT_EQ(collection->Entry(6), "4");
  // Entry 2 starts at byte 0 by both counts, so entry 3 is the first to differ: the old index has
  // 8, the file 6. The later entries differ as well, but only the first is named.
  EXPECT_EQ(collection->Problems(),
            (std::vector<std::string>{
                "c.dat counts 4 cookies, the file holds 5 (run strfile again)",
                "c.dat ends at byte 36, the file at byte 42 (run strfile again)",
                "entry 3: c.dat has it start at byte 8, the file at byte 6 (run strfile again)"}));
}

TEST(CookieCollection, AnIndexThatFitsIsWhereEntriesAreRead) {
  // Offsets that fit the file's size but skip cookies: the entries are read
  // from where they say, and check names what does not match.
  ScratchDirectory dir;
  WriteBytes(dir / "c", kCookies);
  // The last offset equals the size of the file, so the index is accepted although it leaves out
  // the cookies at 8 and 32.
  WriteBytes(dir / "c.dat", StrfileIndexOf({0, 11, 36}, 0));
  const auto collection = quotes::OpenCollection(dir / "c", CollectionKind::Cookie);
  EXPECT_EQ(collection->CountEntries(), 3);
  // Read from byte 0 up to the delimiter line, not up to the next offset: bytes 0 to 11 would also
  // take in the empty cookie.
  EXPECT_EQ(collection->Entry(2), "first");
  EXPECT_EQ(collection->Entry(3), "a longer third one");
  // The count goes by the index, which has two cookies and the title, even though the file holds
  // four.
  EXPECT_THROW(collection->Entry(4), quotes::CollectionProblem);
  EXPECT_EQ(collection->Problems(),
            (std::vector<std::string>{
                "c.dat counts 2 cookies, the file holds 4 (run strfile again)",
                "entry 3: c.dat has it start at byte 11, the file at byte 8 (run strfile again)"}));
}

TEST(CookieCollection, TheIndexsDelimiterSplitsTheCookies) {
  ScratchDirectory dir;
  WriteBytes(dir / "c", "one\n%\nstill one\n#\ntwo\n");
  WriteBytes(dir / "c.dat", StrfileIndexOf({0, 18, 22}, 0, '#'));
  const auto collection = quotes::OpenCollection(dir / "c", CollectionKind::Cookie);
  EXPECT_EQ(collection->Entry(2), "one\n%\nstill one");
  std::vector<std::string> entries;
  collection->ForEachEntry([&](std::int64_t, const std::string& bytes) {
    entries.push_back(bytes);
    return true;
  });
  EXPECT_EQ(entries, (std::vector<std::string>{"c", "one\n%\nstill one", "two"}));
  EXPECT_EQ(collection->Problems(), std::vector<std::string>{});
}

TEST(CookieCollection, AFileWithoutCookiesHasNoQuotation) {
  ScratchDirectory dir;
  WriteBytes(dir / "c", "%\n%\n");
  const auto collection = quotes::OpenCollection(dir / "c", CollectionKind::Cookie);
  // Two delimiter lines with nothing between them enclose no cookie, so only the title is counted,
  // and a pick has nothing to draw from.
  EXPECT_EQ(collection->CountEntries(), 1);
  ScriptedSource source({0.5});
  EXPECT_THROW(collection->PickQuote(false, source), quotes::CollectionProblem);
  EXPECT_EQ(collection->Problems(),
            std::vector<std::string>{"no cookie: the file holds no quotation"});
  try {
    quotes::OpenCollection(dir / "missing", CollectionKind::Cookie)->CountEntries();
    FAIL() << "no failure";
  } catch (const platform::Failure& failure) {
    EXPECT_STREQ(failure.what(), "File not found");
  }
}

// Without an index a cookie file is counted by its first walk; later entries
// are read from the starts noted on the way, up to the next one, and a file
// rewritten since is walked again.
TEST(CookieCollection, AFileWithoutAnIndexIsCountedOnceAndWalkedAgainWhenItChanges) {
  ScratchDirectory dir;
  // More cookies than starts are noted, some of two lines, some after an
  // empty cookie (two delimiter lines), which is no cookie.
  std::vector<std::string> cookies;
  std::string file;
  for (int i = 0; i < 5000; ++i) {
    // Every seventh cookie has a line feed of its own, and an extra delimiter line follows every
    // eleventh. The starts are therefore unevenly spaced and can only be found by reading the
    // file.
    cookies.push_back(i % 7 == 0 ? "cookie " + std::to_string(i) + "\nits second line"
                                 : "cookie " + std::to_string(i));
    file += cookies.back() + (i % 11 == 0 ? "\n%\n%\n" : "\n%\n");
  }
  const std::string path = dir / "plain";
  WriteBytes(path, file);
  auto collection = quotes::OpenCollection(path, CollectionKind::Cookie);
  ASSERT_EQ(collection->CountEntries(), 5001);
  // The first and last cookies, those around 2048 and 4096, and cookies 1 and 12, which come right
  // after an empty one. Cookie i is entry i + 2, as the title is entry 1 and i counts from 0.
  for (int i : {0, 1, 2, 11, 12, 2047, 2048, 2049, 4095, 4096, 4998, 4999}) {
    EXPECT_EQ(collection->Entry(i + 2), cookies[static_cast<std::size_t>(i)]) << i;
  }
  EXPECT_THROW(collection->Entry(5002), platform::Failure);
  // The same size, other cookies where the old ones started.
  std::string other = file;
  for (char& c : other) {
    if (c == 'c') {
      c = 'C';
    }
  }
  WriteBytes(path, other);
  // Sets a fixed time long past, so that the modification time surely differs from the first
  // write's. The size is the same, and two writes in quick succession could leave equal times.
  const struct timespec times[2] = {{2000000, 0}, {2000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // Asked before the new count, so that reading an entry has to deal with the rewritten file by
  // itself.
  EXPECT_EQ(collection->Entry(4098), "Cookie 4096");
  EXPECT_EQ(collection->CountEntries(), 5001);
  // Every "c" was replaced, so the second line changes as well. Entry 9 is cookie 7, one of those
  // with two lines.
  EXPECT_EQ(collection->Entry(9), "Cookie 7\nits seCond line");
}

TEST(StrfileIndex, TheCookieFileOfAnIndexNamedDirectly) {
  EXPECT_EQ(quotes::CookieFileOfIndex("/usr/share/games/fortunes/wisdom.dat"),
            "/usr/share/games/fortunes/wisdom");
  EXPECT_EQ(quotes::CookieFileOfIndex("POETS.DAT"), "POETS");
  // The name is nothing but the ending, so no file name would be left. An empty result means that
  // there is no cookie file, as for a name without the ending.
  EXPECT_EQ(quotes::CookieFileOfIndex("dir.dat/.dat"), "");
  EXPECT_EQ(quotes::CookieFileOfIndex("wisdom"), "");
}

}  // namespace
