// Visible rows: which cells leave and which rows need cells when the rows in view change.
#include "platform/table/VisibleRows.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

struct Cell {
  int id = 0;
};

// A run of rows whose cells are those of cells, by row; records what leaves and what grows.
class VisibleRowsTest : public ::testing::Test {
 protected:
  // Moves the run to target as a table does: drops, then fills each new row with its cell.
  void moveTo(RowRange target) {
    rows.keepOnly(target, [&](Cell& cell, int row) { left.emplace_back(cell.id, row); });
    while (const auto row = rows.grow(target)) {
      grown.push_back(*row);
      rows.setCell(*row, &cells[static_cast<std::size_t>(*row)]);
    }
  }
  [[nodiscard]] std::vector<int> shownIds() const {
    std::vector<int> ids;
    rows.forEach([&](int, const Cell* cell) { ids.push_back(cell != nullptr ? cell->id : -1); });
    return ids;
  }

  std::vector<Cell> cells = [] {
    std::vector<Cell> made(20);
    for (std::size_t i = 0; i < made.size(); ++i) made[i].id = static_cast<int>(i);
    return made;
  }();
  VisibleRows<Cell> rows;
  std::vector<std::pair<int, int>> left;  // (cell id, row) in the order they left
  std::vector<int> grown;
};

TEST_F(VisibleRowsTest, MovingTheRunDropsTheRowsOutsideAndFillsOnlyTheNewOnes) {
  using Left = std::vector<std::pair<int, int>>;
  struct Step {
    const char* name;
    RowRange target;
    Left left;
    std::vector<int> grown;
  };
  const Step steps[] = {
      {"first fill, top to bottom", {0, 3}, {}, {0, 1, 2}},
      {"down by part of a row", {0, 4}, {}, {3}},
      {"down: the top leaves", {2, 5}, {{0, 0}, {1, 1}}, {4}},
      {"up: the bottom leaves upwards, new rows fill upwards", {0, 3}, {{4, 4}, {3, 3}}, {1, 0}},
      {"far away: every cell leaves top to bottom",
       {10, 13},
       {{0, 0}, {1, 1}, {2, 2}},
       {10, 11, 12}},
      {"nothing in view", {0, 0}, {{10, 10}, {11, 11}, {12, 12}}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    left.clear();
    grown.clear();
    moveTo(step.target);
    EXPECT_EQ(left, step.left);
    EXPECT_EQ(grown, step.grown);
    EXPECT_EQ(rows.range(), step.target);
  }
}

TEST_F(VisibleRowsTest, ClearLetsEveryCellGoAndGrowsFromTheRowGiven) {
  moveTo({3, 6});
  rows.setCell(4, nullptr);  // a row left empty
  rows.clear(4, [&](Cell& cell, int row) { left.emplace_back(cell.id, row); });
  EXPECT_EQ(left, (std::vector<std::pair<int, int>>{{3, 3}, {5, 5}}));
  EXPECT_TRUE(rows.empty());

  grown.clear();
  moveTo({4, 6});
  EXPECT_EQ(grown, (std::vector<int>{4, 5}));
}

TEST_F(VisibleRowsTest, ACellIsFoundByItsRowAndByItself) {
  moveTo({5, 8});
  EXPECT_EQ(rows.cellAt(6), &cells[6]);
  EXPECT_EQ(rows.cellAt(4), nullptr) << "above the run";
  EXPECT_EQ(rows.cellAt(8), nullptr) << "below the run";
  EXPECT_EQ(rows.rowOf(&cells[7]), 7);
  EXPECT_EQ(rows.rowOf(&cells[1]), std::nullopt);
  EXPECT_EQ(rows.rowOf(nullptr), std::nullopt);

  EXPECT_TRUE(rows.remove(&cells[6]));
  EXPECT_FALSE(rows.remove(&cells[6]));
  EXPECT_EQ(shownIds(), (std::vector<int>{5, -1, 7})) << "the row stays, without a cell";
  rows.setCell(9, &cells[9]);
  EXPECT_EQ(rows.range(), (RowRange{5, 8})) << "a row outside the run is not added";
}

}  // namespace
}  // namespace pellora::platform
