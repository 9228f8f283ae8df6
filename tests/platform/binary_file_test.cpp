/*
 * Pins down how BinaryFile reads: positions count from 1, integers are little-endian and signed,
 * bytes beyond the end are zeros, and errors arrive as a thrown Failure. Each test writes known
 * bytes into a scratch directory of its own, then seeks, reads and compares.
 */
#include "platform/binary_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/scratch_directory.h"

namespace {

using platform::BinaryFile;
using platform::Failure;
using platform::Module;
using platform::Site;
using testing_support::ScratchDirectory;

constexpr Site kSite{platform::kStartupModule, 0x7101};

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) {
    bytes += static_cast<char>(v);
  }
  return bytes;
}

TEST(BinaryFile, ReadsLittleEndianSignedIntegersFromOneBasedPositions) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.bin", Bytes({0x01, 0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34,
                                                    0x12, 0x00, 0x00, 0x00, 0x80}));
  BinaryFile file(dir / "f.bin", kSite);
  // Position 2 skips the leading 0x01, so 34 12 gives 0x1234, FE FF gives -2, and the last four
  // bytes, 00 00 00 80, give the smallest 32-bit integer.
  file.Seek(2, kSite);
  EXPECT_EQ(file.ReadInt16(kSite), 0x1234);
  EXPECT_EQ(file.ReadInt16(kSite), -2);
  EXPECT_EQ(file.ReadInt32(kSite), 0x12345678);
  EXPECT_EQ(file.ReadInt32(kSite), INT32_MIN);
  // 2 + 2 + 2 + 4 + 4 = 14, one past the 13 bytes of the file.
  EXPECT_EQ(file.Position(), 14);
  file.Seek(1, kSite);
  EXPECT_EQ(file.ReadString(3, kSite), Bytes({0x01, 0x34, 0x12}));
}

TEST(BinaryFile, BytesPastTheEndReadAsZero) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.bin", "abc");
  BinaryFile file(dir / "f.bin", kSite);
  file.Seek(2, kSite);
  // The explicit length keeps the three NULs; built from the literal alone, the string would end
  // after "bc".
  EXPECT_EQ(file.ReadString(5, kSite), std::string("bc\0\0\0", 5));
  file.Seek(100, kSite);
  EXPECT_EQ(file.ReadInt32(kSite), 0);
  EXPECT_EQ(file.ReadString(3, kSite), std::string(3, '\0'));
}

TEST(BinaryFile, PositionsOfZeroAndBelowAreBadRecordNumbers) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "f.bin", "abc");
  BinaryFile file(dir / "f.bin", kSite);
  for (std::int64_t position : {0LL, -1LL, -2147483648LL}) {
    try {
      file.Seek(position, kSite);
      FAIL() << "moved to " << position;
    } catch (const Failure& failure) {
      EXPECT_STREQ(failure.what(), "Bad record number");
    }
  }
}

TEST(BinaryFile, ReadsAgreeWithTheFileOnAndAcrossItsCachedBlock) {
  ScratchDirectory dir;
  std::string content;
  for (int i = 0; i < 20000; ++i) {
    // i * 7 alone repeats every 256 bytes, which would make blocks 4096 bytes apart look alike.
    // The i / 251 term shifts them: byte 0 is 0, but byte 4096 is 16, so data from a wrong block
    // shows.
    content += static_cast<char>((i * 7 + i / 251) & 0xFF);
  }
  testing_support::WriteBytes(dir / "f.bin", content);
  BinaryFile file(dir / "f.bin", kSite);
  // Small and large reads, forwards and backwards, inside a block and over
  // its edges and over the end of the file.
  const std::pair<std::int64_t, std::size_t> reads[] = {
      {1, 10},     {4090, 12}, {4097, 4096}, {3, 5000},  {19995, 10},
      {100, 4096}, {8000, 1},  {7999, 3},    {1, 20000}, {20001, 4}};
  for (const auto& [position, count] : reads) {
    file.Seek(position, kSite);
    // Turns the one-based position into an offset, held to the size because substr throws beyond
    // it. The read {19995, 10} finds 6 bytes here, and the resize below adds the 4 zeros expected
    // past the end.
    std::string expected = content.substr(
        std::min<std::size_t>(static_cast<std::size_t>(position - 1), content.size()), count);
    expected.resize(count, '\0');
    EXPECT_EQ(file.ReadString(count, kSite), expected) << position << "+" << count;
  }
}

TEST(BinaryFile, OpensANameWithoutRegardToCaseAndFailsOnAMissingOne) {
  ScratchDirectory dir;
  testing_support::WriteBytes(dir / "Quotes.Bin", "x");
  BinaryFile file(dir / "QUOTES.BIN", kSite);
  EXPECT_EQ(file.ReadString(1, kSite), "x");
  try {
    // The constructor itself must throw; no read is needed to find out that the file is missing.
    BinaryFile missing(dir / "other.bin", kSite);
    FAIL() << "opened a missing file";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "File not found");
  }
}

}  // namespace
