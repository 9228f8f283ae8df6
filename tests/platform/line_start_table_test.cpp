#include "platform/line_start_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using platform::LineStartTable;

// Line i of the made-up file starts at byte 10 * i + 3.
std::uint64_t StartOf(std::uint64_t line) {
  return 10 * line + 3;
}

// Counts `lines` lines into `table` the way a reader does: it notes the start
// of each line the table wants, and passes the others.
void NoteLines(LineStartTable& table, std::uint64_t lines) {
  for (std::uint64_t line = 0; line < lines; ++line) {
    if (line == table.NextWanted()) {
      table.Note(StartOf(line));
    }
  }
}

struct TableCase {
  std::size_t capacity;
  std::uint64_t lines;
  std::uint64_t stride;  // after counting
};

class LineStartTableCounts : public ::testing::TestWithParam<TableCase> {};

TEST_P(LineStartTableCounts, GiveTheNearestStartAtOrBeforeEveryLine) {
  const TableCase& c = GetParam();
  LineStartTable table(c.capacity);
  NoteLines(table, c.lines);
  EXPECT_EQ(table.stride(), c.stride);
  EXPECT_LE(table.size(), c.capacity);
  for (std::uint64_t line = 0; line < c.lines; ++line) {
    const LineStartTable::Start start = table.NearestAtOrBefore(line);
    ASSERT_LE(start.line, line);
    // Never more than a stride to pass from the start it gives.
    ASSERT_LT(line - start.line, table.stride()) << "line " << line;
    ASSERT_EQ(start.offset, StartOf(start.line)) << "line " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineStartTableCounts,
    ::testing::Values(TableCase{4, 1, 1}, TableCase{4, 3, 1},
                      // The fourth start fills the table: every second one stays.
                      TableCase{4, 4, 2}, TableCase{4, 5, 2}, TableCase{4, 9, 4},
                      TableCase{4, 1000, 512}, TableCase{6, 100, 32},
                      TableCase{LineStartTable::kDefaultCapacity, 608680, 512}),
    [](const ::testing::TestParamInfo<TableCase>& info) {
      return "Capacity" + std::to_string(info.param.capacity) + "Lines" +
             std::to_string(info.param.lines);
    });

TEST(LineStartTable, StaysWithinItsCapacityWhateverTheCount) {
  LineStartTable table(8);
  for (std::uint64_t line = 0; line < 100000; ++line) {
    if (line == table.NextWanted()) {
      table.Note(StartOf(line));
    }
    ASSERT_LE(table.size(), 8u);
    // Half full at least once the first stride doubled: the starts stay dense.
    if (table.stride() > 1) {
      ASSERT_GE(table.size(), 4u);
    }
  }
}

TEST(LineStartTable, ALineAfterTheLastNotedStartGivesTheLastStart) {
  LineStartTable table(4);
  NoteLines(table, 3);
  const LineStartTable::Start start = table.NearestAtOrBefore(50);
  EXPECT_EQ(start.line, 2u);
  EXPECT_EQ(start.offset, StartOf(2));
}

TEST(LineStartTable, AnEmptyTableGivesTheTopOfTheFile) {
  const LineStartTable table;
  EXPECT_EQ(table.NextWanted(), 0u);
  const LineStartTable::Start start = table.NearestAtOrBefore(7);
  EXPECT_EQ(start.line, 0u);
  EXPECT_EQ(start.offset, 0u);
}

TEST(LineStartTable, AnOddCapacityIsRoundedUpToEven) {
  LineStartTable table(3);
  NoteLines(table, 4);
  // Four starts fill a table of four: the stride doubles then, not before.
  EXPECT_EQ(table.stride(), 2u);
  EXPECT_EQ(table.size(), 2u);
}

}  // namespace
