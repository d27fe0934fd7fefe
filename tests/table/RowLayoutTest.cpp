// Row layout: offsets from heights, sections, the rows in a viewport, the row under a point.
#include "platform/table/RowLayout.h"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

// Every layout in these tests is built with this cap, so a row that asks for 2000 gets 1000.
constexpr double kTallest = 1000;

// One section per entry of rows, every row of that height, or of its own height when heights
// is given (one per row, across sections).
RowLayout laidOut(const std::vector<int>& rows, double height,
                  const std::vector<double>& heights = {}) {
  // The running index ignores the index path: entry i of heights answers the i-th request. That
  // holds only as long as reload asks once for each row, section by section, which a later test
  // checks.
  RowLayout layout(kTallest);
  int flat = 0;
  layout.reload(
      static_cast<int>(rows.size()),
      [&](int section) { return rows[static_cast<std::size_t>(section)]; },
      [&](const IndexPath&) {
        return heights.empty() ? height : heights[static_cast<std::size_t>(flat++)];
      });
  return layout;
}

TEST(RowLayoutTest, RowsLieOneBelowAnotherByTheirHeights) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::vector<double> heights;
    std::vector<double> tops;
    double contentHeight;
  };
  const Case cases[] = {
      {"plain", {80, 80, 110}, {0, 80, 160}, 270},
      {"negative, NaN and infinite count as 0", {50, -5, nan, inf, 120}, {0, 50, 50, 50, 50}, 170},
      {"a row taller than the tallest is cut down", {2000, 10}, {0, kTallest}, kTallest + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As heights are given, the 0 passed as the common height is never read.
    const RowLayout layout = laidOut({static_cast<int>(c.heights.size())}, 0, c.heights);
    ASSERT_EQ(layout.rowCount(), static_cast<int>(c.tops.size()));
    for (int row = 0; row < layout.rowCount(); ++row) {
      // A row counted as 0 still has a top. With heights 50, -5, NaN, infinite and 120, rows 1 to
      // 4 all start at 50 and the content ends at 50 + 120 = 170.
      EXPECT_EQ(layout.top(row), c.tops[static_cast<std::size_t>(row)]) << "row " << row;
    }
    EXPECT_EQ(layout.contentHeight(), c.contentHeight);
    EXPECT_EQ(layout.bottom(layout.rowCount() - 1), c.contentHeight);
  }
}

TEST(RowLayoutTest, SectionsFollowOneAnotherAndEmptyOnesHoldNoRow) {
  std::vector<IndexPath> asked;
  RowLayout layout(kTallest);
  // The negative count stands for no rows, like the 0 before it, so the total is 2 + 3 = 5 and
  // flat row 2 is already the first row of section 3.
  const std::vector<int> rows = {2, 0, -4, 3};
  layout.reload(
      4, [&](int section) { return rows[static_cast<std::size_t>(section)]; },
      [&](const IndexPath& indexPath) {
        asked.push_back(indexPath);
        return 10.0;
      });

  const std::vector<IndexPath> expected = {{0, 0}, {0, 1}, {3, 0}, {3, 1}, {3, 2}};
  EXPECT_EQ(asked, expected) << "heights are asked row by row, sections in order";
  ASSERT_EQ(layout.rowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(layout.indexPathOf(row), expected[static_cast<std::size_t>(row)]) << "row " << row;
  }
}

TEST(RowLayoutTest, NoSectionsOrNoRowsGiveAnEmptyContent) {
  for (const int sections : {0, -3}) {
    SCOPED_TRACE(sections);
    // The layout starts with two rows of 50, so the reload has old rows and an old height to
    // discard.
    RowLayout layout = laidOut({2}, 50);
    layout.reload(
        sections, [](int) { return 5; }, [](const IndexPath&) { return 50.0; });
    EXPECT_EQ(layout.rowCount(), 0);
    EXPECT_EQ(layout.contentHeight(), 0);
    EXPECT_TRUE(layout.rowsInView(0, 200).empty());
    EXPECT_EQ(layout.rowAt(0), std::nullopt);
  }
}

TEST(RowLayoutTest, RowsInViewAreThoseThatOverlapTheViewport) {
  const RowLayout layout = laidOut({100}, 80);
  struct Case {
    const char* name;
    double offset;
    double height;
    RowRange expected;
  };
  // Ranges are half-open and rows are 80 high. Offset 50 with height 200 shows 50 to 250, and row
  // 3 starts at 240, which gives {0, 4}. Offset 80 with height 160 shows 80 to 240: row 0 ends and
  // row 3 starts exactly at an edge, so both are out.
  const Case cases[] = {
      {"top", 0, 200, {0, 3}},
      {"rows cut at both edges", 50, 200, {0, 4}},
      {"a row ending at the top is out", 80, 160, {1, 3}},
      {"a row starting at the bottom is out", 0, 160, {0, 2}},
      {"the end", 8000 - 200, 200, {97, 100}},
      {"no height", 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(layout.rowsInView(c.offset, c.height), c.expected);
  }
  // A hundred rows of 80 make 8000, less the 200 in view. For a view of 9000 the difference would
  // be -1000, and the result is held at 0.
  EXPECT_EQ(layout.maxOffset(200), 7800);
  EXPECT_EQ(layout.maxOffset(9000), 0) << "content that fits does not scroll";
}

TEST(RowLayoutTest, RowsOfNoHeightBetweenShownRowsAreShown) {
  // The tops are 0, 50, 50, 50 and 170. Rows 1 and 2 overlap nothing, yet they belong to the run
  // because the rows on both sides of them are shown. A view from 40 to 140 ends before row 4
  // starts.
  const RowLayout layout = laidOut({5}, 0, {50, 0, 0, 120, 80});
  EXPECT_EQ(layout.rowsInView(0, 200), (RowRange{0, 5}));
  EXPECT_EQ(layout.rowsInView(40, 100), (RowRange{0, 4}));
}

TEST(RowLayoutTest, RowAtHoldsTheTopOfEachRowAndNotItsBottom) {
  const RowLayout layout = laidOut({3}, 80);
  struct Case {
    double y;
    std::optional<int> row;
  };
  // Three rows of 80 cover 0 up to, but not including, 240. A shared edge belongs to the lower
  // row, so 79.5 is in row 0 and 80 in row 1.
  const Case cases[] = {{-1, std::nullopt}, {0, 0}, {79.5, 0}, {80, 1}, {239, 2},
                        {240, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(layout.rowAt(c.y), c.row);
  }
}

}  // namespace
}  // namespace pellora::platform
