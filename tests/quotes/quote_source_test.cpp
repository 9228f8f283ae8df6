/*
 * Tests how a quotation is found from a program directory: the first line of QUOTE.FIL names a
 * collection, and DEFAULT.DAT steps in when that name is missing or leads out of the directory.
 * Without a pointer file the lookup stops before it looks at a collection. The fixtures build real
 * files in scratch directories, and a scripted random source shows whether a draw took place. The
 * last tests write the pointer file through WritePointerFile and read it back through the same
 * lookup.
 */
#include "quotes/quote_source.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include "platform/failure.h"

#include <filesystem>
#include <string>
#include <vector>

#include "quotes/converter.h"
#include "tests/platform/case_names.h"
#include "tests/platform/scratch_directory.h"
#include "tests/quotes/quote_test_support.h"

// The windows' modules, as their failure reports name them.
constexpr platform::Module kNewFileModule{0x0003, "NEWFILE"};

namespace {

using testing_support::PrintTo;

using platform::Failure;
using quotes::ResolveQuoteSource;
using testing_support::ScratchDirectory;
using testing_support::ScriptedSource;
using testing_support::WriteBytes;

// A program directory with a default collection and a second one.
class Lookup : public ::testing::Test {
 protected:
  // The first line of a collection is its title. Each file has just one quotation after it, so the
  // text of a result tells which file was read.
  void SetUp() override {
    WriteBytes(dir_ / "DEFAULT.DAT", "Default Title\r\ndefault quote\r\n");
    WriteBytes(dir_ / "OTHER.DAT", "Other Title\r\nother quote\r\n");
  }
  quotes::QuoteLookup Resolve(bool show_title = false) {
    return ResolveQuoteSource(dir_.path(), show_title, source_);
  }
  // Writes the bytes as given; the caller supplies the line end, since some tests depend on its
  // absence or on an empty file.
  void Point(const std::string& bytes) { WriteBytes(dir_ / "QUOTE.FIL", bytes); }

  ScratchDirectory dir_;
  ScriptedSource source_{{0.5}};
};

// The title is asked for here, yet it stays unset although DEFAULT.DAT exists. The default
// replaces a missing collection, not a missing pointer file.
TEST_F(Lookup, WithoutAPointerFileNothingIsRead) {
  const auto lookup = Resolve(true);
  EXPECT_FALSE(lookup.pointerFileFound);
  EXPECT_EQ(lookup.quote, "");
  EXPECT_EQ(lookup.title, std::nullopt);
  EXPECT_EQ(source_.draws(), 0u);
}

// The directory has no DEFAULT.DAT either, which would be an error if the lookup got as far as the
// fallback.
TEST_F(Lookup, WithoutAPointerFileOrDefaultNothingFails) {
  ScratchDirectory empty;
  EXPECT_FALSE(ResolveQuoteSource(empty.path(), false, source_).pointerFileFound);
}

TEST_F(Lookup, APointerFileThatIsADirectoryIsNoPointerFile) {
  ::mkdir((dir_ / "QUOTE.FIL").c_str(), 0755);
  EXPECT_FALSE(Resolve().pointerFileFound);
}

// The pointer file's own name is part of the case because its spelling may vary as well as that of
// the name inside it.
struct PointerCase {
  const char* name;
  std::string pointer_file_name;
  std::string content;
  std::string quote;
};

// Lookup is a plain fixture, so the parameter comes in through WithParamInterface.
class Pointers : public Lookup, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(Pointers, LeadToThisQuotation) {
  WriteBytes(dir_ / GetParam().pointer_file_name, GetParam().content);
  const auto lookup = Resolve();
  // The flag tells only that the pointer file was there; it is true even when the named collection
  // is missing.
  EXPECT_TRUE(lookup.pointerFileFound);
  EXPECT_EQ(lookup.quote, GetParam().quote);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pointers,
    ::testing::Values(
        PointerCase{"NamedFile", "QUOTE.FIL", "OTHER.DAT\r\n", "other quote"},
        PointerCase{"LowerCaseName", "QUOTE.FIL", "other.dat\r\n", "other quote"},
        PointerCase{"PointerFileInOtherLetters", "Quote.fil", "OTHER.DAT\r\n", "other quote"},
        PointerCase{"OnlyTheFirstLineCounts", "QUOTE.FIL", "OTHER.DAT\r\nDEFAULT.DAT\r\n",
                    "other quote"},
        PointerCase{"NoLineEnd", "QUOTE.FIL", "OTHER.DAT", "other quote"},
        PointerCase{"MissingFileFallsBackToDefault", "QUOTE.FIL", "GONE.DAT\r\n", "default quote"},
        PointerCase{"HiddenFileFallsBackToDefault", "QUOTE.FIL", ".OTHER.DAT\r\n", "default quote"},
        PointerCase{"MissingBinaryFallsBackToTheDefaultText", "QUOTE.FIL", "GONE.BIN\r\n",
                    "default quote"},
        PointerCase{"ExistingFileOfNeitherKind", "QUOTE.FIL", "QUOTE.FIL\r\n", ""},
        // The bare program directory lists a file, so no fallback takes place.
        PointerCase{"EmptyFirstLine", "QUOTE.FIL", "\r\nOTHER.DAT\r\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A collection beside the program directory, which only a name that leaves
// the directory could reach.
class Outside : public ::testing::Test {
 protected:
  void SetUp() override {
    // Also creates the program directory itself, which the writes below need.
    std::filesystem::create_directories(program_ + "sub");
    WriteBytes(outside_ / "SECRET.DAT", "Secret\r\nthe secret line\r\n");
    WriteBytes(program_ + "DEFAULT.DAT", "Default Title\r\ndefault quote\r\n");
    WriteBytes(program_ + "sub/INSIDE.DAT", "Inside\r\nthe inside quote\r\n");
  }
  // `@` in a line stands for the scratch directory's absolute path.
  std::string PointerLine(std::string line) const {
    // The scratch path ends in '/', so "@SECRET.DAT" becomes the absolute path of a file that
    // exists. A line without '@' passes through unchanged.
    if (const std::size_t at = line.find('@'); at != std::string::npos) {
      line.replace(at, 1, outside_.path());
    }
    return line + "\r\n";
  }

  ScratchDirectory outside_;
  // Built from `outside_`, so it must be declared after it. The trailing '/' lets the tests append
  // file names directly.
  std::string program_ = outside_.path() + "program/";
  ScriptedSource source_{{0.5}};
};

class NamesOutside : public Outside, public ::testing::WithParamInterface<const char*> {};

// The name of the active file and the lookup have to agree, so both are checked with the same
// pointer file.
TEST_P(NamesOutside, AreTakenAsMissing) {
  WriteBytes(program_ + "QUOTE.FIL", PointerLine(GetParam()));
  EXPECT_EQ(quotes::ActiveQuoteFileName(program_), "DEFAULT.DAT");
  EXPECT_EQ(ResolveQuoteSource(program_, false, source_).quote, "default quote");
}

// Where a path ends up does not matter, only how it is written. "../program/sub/INSIDE.DAT" leads
// back to a file inside, and "@program/DEFAULT.DAT" is the default itself by its absolute path,
// yet both are taken as missing. Following the first would give "the inside quote".
INSTANTIATE_TEST_SUITE_P(Table, NamesOutside,
                         ::testing::Values("../SECRET.DAT", "./../SECRET.DAT",
                                           "sub/../../SECRET.DAT", "..//SECRET.DAT", "@SECRET.DAT",
                                           "@program/DEFAULT.DAT", "/etc/passwd",
                                           "../program/sub/INSIDE.DAT", ".."));

// The counterpart to the table above: the same INSIDE.DAT is read when the name goes down from the
// program directory without "..".
TEST_F(Outside, ANameInASubdirectoryIsStillRead) {
  WriteBytes(program_ + "QUOTE.FIL", "sub/INSIDE.DAT\r\n");
  EXPECT_EQ(ResolveQuoteSource(program_, false, source_).quote, "the inside quote");
}

// SECRET.DAT exists, so a lookup that followed the name would return its line instead of throwing.
TEST_F(Outside, WithoutADefaultTheFallbackFailsAsForAMissingFile) {
  std::filesystem::remove(program_ + "DEFAULT.DAT");
  WriteBytes(program_ + "QUOTE.FIL", "../SECRET.DAT\r\n");
  EXPECT_THROW(ResolveQuoteSource(program_, false, source_), platform::Failure);
}

// QUOTE.FIL exists, so there is no fallback, and its first line must not be taken for a title even
// when one is asked for.
TEST_F(Lookup, ANameOfNeitherKindRunsNoReader) {
  Point("QUOTE.FIL\r\n");
  const auto lookup = Resolve(true);
  EXPECT_EQ(lookup.title, std::nullopt);
  EXPECT_EQ(source_.draws(), 0u);
}

TEST_F(Lookup, TheTitleComesBackWhenAsked) {
  Point("OTHER.DAT\r\n");
  EXPECT_EQ(Resolve(true).title, "Other Title");
  EXPECT_EQ(Resolve(false).title, std::nullopt);
}

// The pointer names the converted file in lower case, so the search that ignores case has to work
// for binary collections too. Title and quotation must both survive the conversion.
TEST_F(Lookup, ReadsABinaryCollection) {
  quotes::ConvertToBinary(dir_ / "OTHER.DAT", dir_ / "OTHER.BIN");
  Point("other.bin\r\n");
  const auto lookup = Resolve(true);
  EXPECT_EQ(lookup.quote, "other quote");
  EXPECT_EQ(lookup.title, "Other Title");
}

// Nothing from the first lookup may be kept for the second: the pointer file is rewritten between
// the two calls.
TEST_F(Lookup, AChangedPointerFileCountsAtTheNextLookup) {
  Point("OTHER.DAT\r\n");
  EXPECT_EQ(Resolve().quote, "other quote");
  Point("DEFAULT.DAT\r\n");
  EXPECT_EQ(Resolve().quote, "default quote");
}

// `pointer` is the raw content of QUOTE.FIL. `remove_default` takes away the file that the
// fallback would otherwise find.
struct LookupFailureCase {
  const char* name;
  std::string pointer;
  bool remove_default;
  const char* message;
};

class LookupFails : public Lookup, public ::testing::WithParamInterface<LookupFailureCase> {};

TEST_P(LookupFails, WithTheMessage) {
  Point(GetParam().pointer);
  if (GetParam().remove_default) {
    ::unlink((dir_ / "DEFAULT.DAT").c_str());
  }
  // The message is what the case is about, so the exception is caught here. FAIL leaves the test
  // if Resolve returns.
  try {
    Resolve();
    FAIL() << "looked up a quotation";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), GetParam().message);
  }
}

// A pointer file without a first line is an error even though DEFAULT.DAT is there, unlike an
// empty first line, which gives an empty quotation. The end-of-file mark in front hides the name
// behind it, so that file counts as empty. A missing collection fails only when the default is
// gone too.
INSTANTIATE_TEST_SUITE_P(
    Table, LookupFails,
    ::testing::Values(LookupFailureCase{"EmptyPointerFile", "", false, "Input past end of file"},
                      LookupFailureCase{"PointerFileStartsWithAnEndOfFileMark",
                                        "\x1A"
                                        "OTHER.DAT\r\n",
                                        false, "Input past end of file"},
                      LookupFailureCase{"NamedAndDefaultMissing", "GONE.DAT\r\n", true,
                                        "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pointer file as the New quote file window writes it: the directory
// comes from a file list, with or without its trailing '/'.
struct PointerWriteCase {
  const char* name;
  const char* existing;  // a pointer file already there, or nullptr
  bool trailing_slash;
};

class PointerWrites : public Lookup, public ::testing::WithParamInterface<PointerWriteCase> {};

TEST_P(PointerWrites, AreReadBackByTheLookup) {
  // The old file names DEFAULT.DAT, so a write that left it in place would show up as "default
  // quote" in the lookup below.
  if (GetParam().existing != nullptr) {
    WriteBytes(dir_ / GetParam().existing, "DEFAULT.DAT\r\n");
  }
  std::string directory = dir_.path();
  if (!GetParam().trailing_slash) {
    // The scratch path ends in '/', so removing one character gives the other form of the
    // directory.
    directory.pop_back();
  }
  quotes::WritePointerFile(directory, "OTHER.DAT", {kNewFileModule, 0x0010});
  // An existing pointer file keeps its spelling, so "Quote.fil" is rewritten under that name; a
  // new one is called QUOTE.FIL.
  const std::string kept = GetParam().existing != nullptr ? GetParam().existing : "QUOTE.FIL";
  EXPECT_EQ(testing_support::ReadBytes(dir_ / kept), "OTHER.DAT\r\n");
  // The full listing shows that no second pointer file in other letters and no leftover of the
  // write stays behind.
  EXPECT_EQ(testing_support::EntriesOf(dir_.path()),
            (std::vector<std::string>{"DEFAULT.DAT", "OTHER.DAT", kept}));
  EXPECT_EQ(Resolve().quote, "other quote");
}

INSTANTIATE_TEST_SUITE_P(Table, PointerWrites,
                         ::testing::Values(PointerWriteCase{"New", nullptr, true},
                                           PointerWriteCase{"NoTrailingSlash", nullptr, false},
                                           PointerWriteCase{"ReplacesOne", "QUOTE.FIL", true},
                                           PointerWriteCase{"KeepsItsSpelling", "Quote.fil",
                                                            false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
