// The reuse queue: cells by identifier, the row each showed last, lending during a fill.
#include "platform/table/ReuseQueue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pellora::platform {
namespace {

// The least the queue needs of a cell here: it learns the identifier through reuseIdentifier().
struct Cell {
  std::string identifier;
  [[nodiscard]] const std::string& reuseIdentifier() const { return identifier; }
};

TEST(ReuseQueueTest, DequeueGivesTheNewestWaitingCellWithTheIdentifierOnce) {
  ReuseQueue<Cell> queue;
  Cell older{"cell"};
  Cell other{"other"};
  Cell newer{"cell"};
  Cell unnamed{""};
  queue.enqueue(older, 0);
  queue.enqueue(other, 1);
  queue.enqueue(newer, 2);
  queue.enqueue(unnamed, 3);

  EXPECT_EQ(queue.dequeue(""), nullptr) << "never for an empty identifier";
  EXPECT_EQ(queue.dequeue("missing"), nullptr);
  // The newest match goes out first: newer was put in after older, and the cells with other
  // identifiers are passed over.
  EXPECT_EQ(queue.dequeue("cell"), &newer);
  EXPECT_EQ(queue.dequeue("cell"), &older);
  EXPECT_EQ(queue.dequeue("cell"), nullptr) << "each is handed out once";
  EXPECT_TRUE(queue.isWaiting(&unnamed)) << "a cell without identifier is kept";
  EXPECT_FALSE(queue.isWaiting(&newer)) << "a lent cell does not wait";
}

TEST(ReuseQueueTest, WhileARowIsFilledItsOwnCellComesFirstThenOneNotAboutToBeFilled) {
  struct Case {
    const char* name;
    int asking;
    RowRange filling;
    int expectedLastRow;
  };
  // Cells that showed rows 4, 9, 2, 7 wait, newest last.
  const Case cases[] = {
      {"the row's own cell", 9, {0, 10}, 9},
      {"no own cell: one whose row is not being filled", 5, {2, 8}, 9},
      {"every row is being filled: the newest", 5, {0, 10}, 7},
      {"outside a fill: the newest", -1, {}, 7},
      {"outside a fill the last row counts for nothing", -1, {2, 8}, 7},
  };
  // Take row 5 with {2, 8}: the cells of rows 4, 2 and 7 may soon be wanted by their own rows, so
  // the older cell of row 9 is given. With {0, 10} no waiting cell lies outside, so the newest,
  // from row 7, is taken.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReuseQueue<Cell> queue;
    std::vector<Cell> cells(4, Cell{"cell"});
    const int lastRows[] = {4, 9, 2, 7};
    for (std::size_t i = 0; i < cells.size(); ++i) queue.enqueue(cells[i], lastRows[i]);

    const Cell* given = queue.dequeue("cell", c.asking, c.filling);
    ASSERT_NE(given, nullptr);
    // The distance from the first cell is the index: the second cell gives 1, and lastRows[1] is
    // 9.
    EXPECT_EQ(lastRows[given - cells.data()], c.expectedLastRow);
  }
}

TEST(ReuseQueueTest, LentCellsThatTheRowDidNotTakeWaitAgainWithTheirLastRow) {
  ReuseQueue<Cell> queue;
  Cell first{"cell"};
  Cell second{"cell"};
  queue.enqueue(first, 3);
  queue.enqueue(second, 8);
  ASSERT_EQ(queue.dequeue("cell", 8, {0, 10}), &second);
  ASSERT_EQ(queue.dequeue("cell", 3, {0, 10}), &first);

  // Ends the lending for one row: the cell passed in is in use and leaves the queue, the other
  // lent ones wait again.
  queue.returnLent(&first);  // the row took first; second was asked for and not used
  EXPECT_FALSE(queue.isWaiting(&first));
  EXPECT_TRUE(queue.isWaiting(&second));
  EXPECT_EQ(queue.dequeue("cell", 8, {0, 10}), &second) << "it still counts as row 8's";
  // Null means the row took no cell, so what is lent goes back.
  queue.returnLent(nullptr);
  EXPECT_TRUE(queue.isWaiting(&second));
}

TEST(ReuseQueueTest, RemoveAndForgetTakeACellOutWhereverItIs) {
  ReuseQueue<Cell> queue;
  Cell waiting{"cell"};
  Cell unnamed{""};
  Cell lent{"cell"};
  queue.enqueue(lent, 0);
  ASSERT_EQ(queue.dequeue("cell"), &lent);
  queue.enqueue(waiting, 1);
  queue.enqueue(unnamed, 2);

  EXPECT_TRUE(queue.remove(&unnamed));
  EXPECT_FALSE(queue.remove(&lent)) << "remove leaves lent cells alone";
  // Unlike remove, forget also takes out a lent cell; the next call shows that it covers waiting
  // ones too.
  queue.forget(&lent);
  queue.forget(&waiting);
  int left = 0;
  queue.forEach([&](const Cell&) { ++left; });
  EXPECT_EQ(left, 0);
  // This would bring back a cell still counted as lent.
  queue.returnLent(nullptr);
  EXPECT_FALSE(queue.isWaiting(&lent)) << "a forgotten lent cell does not come back";
}

}  // namespace
}  // namespace pellora::platform
