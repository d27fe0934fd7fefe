// The table view on real widgets: which rows get cells, reuse, reloads, drags, coasting, wheel
// gestures, keys, taps and separators, with its scrolling timed on the manual clock.
#include "platform/ui/TableView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>

#include "platform/core/DeviceProfile.h"
#include "platform/core/ManualScheduler.h"
#include "platform/ui/Window.h"

namespace pellora::platform {
namespace {

using namespace std::chrono_literals;

// What the table asked and told, in order.
struct Call {
  std::string what;  // "cell", "display", "scroll", "begin", "end", "select"
  // Stays -1 for calls that concern no row, such as scrolls and drags.
  int row = -1;
  // Null in a "cell" call means the row was left empty.
  TableViewCell* cell = nullptr;
  // Set by "end" calls only.
  bool decelerate = false;
};

// A data source and delegate with rows of a fixed height (or one height per row) whose cells
// carry the identifier "cell".
class FakeRows : public TableViewDataSource, public TableViewDelegate {
 public:
  // One section of 100 rows, which at 80 each makes a content 8000 high; the scrolling tests count
  // on that number.
  std::vector<int> rowsPerSection{100};
  double height = 80;
  std::vector<double> heights;  // per row of section 0 when not empty
  // Asked at each filling rather than at creation, because a reused cell still carries the setting
  // of the row it showed before.
  std::function<bool(int)> interactive = [](int) { return true; };
  std::function<bool(int)> leaveEmpty = [](int) { return false; };
  // Runs inside the data source call, so a test can call back into the table while a row is being
  // filled.
  std::function<void(TableView&)> duringCellForRow;

  std::vector<Call> calls;
  // Counts newly made cells only. A number that stays the same while more rows are filled proves
  // reuse.
  int created = 0;
  // The number of fillings in progress; if one started inside another, maxDepth would reach 2.
  int depth = 0;
  int maxDepth = 0;

  int numberOfSectionsInTableView(TableView&) override {
    return static_cast<int>(rowsPerSection.size());
  }
  int tableViewNumberOfRowsInSection(TableView&, int section) override {
    return rowsPerSection[static_cast<std::size_t>(section)];
  }
  double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
    // The list is indexed by row alone, so a test that sets it must also make the row count match
    // its length.
    if (heights.empty()) return height;
    return heights[static_cast<std::size_t>(indexPath.row)];
  }
  // Takes a waiting cell from the table's queue first and creates one only when there is none,
  // then records the row with the cell it returns. Rows chosen by leaveEmpty get null and take
  // nothing from the queue.
  TableViewCell* tableViewCellForRowAtIndexPath(TableView& table,
                                                const IndexPath& indexPath) override {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    TableViewCell* cell = nullptr;
    if (!leaveEmpty(indexPath.row)) {
      cell = table.dequeueReusableCellWithIdentifier("cell");
      if (cell == nullptr) {
        cell = new TableViewCell;
        cell->setReuseIdentifier("cell");
        ++created;
      }
      cell->setUserInteractionEnabled(interactive(indexPath.row));
    }
    calls.push_back({"cell", indexPath.row, cell});
    // The hook comes after the call is recorded and before depth drops, so a reload that filled
    // rows at once would show up both in the order of the calls and in maxDepth.
    if (duringCellForRow) duringCellForRow(table);
    --depth;
    return cell;
  }
  void tableViewWillDisplayCellForRowAtIndexPath(TableView&, TableViewCell& cell,
                                                 const IndexPath& indexPath) override {
    calls.push_back({"display", indexPath.row, &cell});
  }
  void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
    calls.push_back({"select", indexPath.row});
  }
  void scrollViewDidScroll(TableView&) override { calls.push_back({"scroll"}); }
  void scrollViewWillBeginDragging(TableView&) override { calls.push_back({"begin"}); }
  void scrollViewDidEndDraggingWillDecelerate(TableView&, bool decelerate) override {
    // The row and cell are only fillers here, needed to reach the last field.
    calls.push_back({"end", -1, nullptr, decelerate});
  }

  [[nodiscard]] std::vector<int> rowsAsked() const {
    std::vector<int> rows;
    for (const Call& call : calls) {
      if (call.what == "cell") rows.push_back(call.row);
    }
    return rows;
  }
  // The drag callbacks only, without the scrolls between them.
  [[nodiscard]] std::vector<std::string> dragCalls() const {
    // Names are kept in order and with repeats, so a second "end" or a missing "begin" makes a
    // comparison fail.
    std::vector<std::string> names;
    for (const Call& call : calls) {
      if (call.what == "begin" || call.what == "end") names.push_back(call.what);
    }
    return names;
  }
  [[nodiscard]] int count(const std::string& what) const {
    return static_cast<int>(
        std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.what == what; }));
  }
};

// Drops the section, so it suits tables whose rows in view lie in a single section.
std::vector<int> rowsOf(const std::vector<IndexPath>& paths) {
  std::vector<int> rows;
  for (const IndexPath& path : paths) rows.push_back(path.row);
  return rows;
}

// Every filled cell is announced right after it was filled, with the same cell and row.
void expectDisplayFollowsEveryFilledCell(const std::vector<Call>& calls) {
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].what != "cell" || calls[i].cell == nullptr) continue;
    // Stops before reading past the list when the last call is a filling. A fatal failure here
    // leaves only this helper; the calling test goes on.
    ASSERT_LT(i + 1, calls.size());
    EXPECT_EQ(calls[i + 1].what, "display") << "after the cell of row " << calls[i].row;
    EXPECT_EQ(calls[i + 1].row, calls[i].row);
    EXPECT_EQ(calls[i + 1].cell, calls[i].cell);
  }
}

// Takes the distance in the direction the offset grows and negates it, because Qt reports
// scrolling down as a negative delta. The event is delivered before the function returns, so its
// effects can be checked right away.
void sendWheel(QWidget* target, Qt::ScrollPhase phase, int pixelsDown) {
  const QPointF at(100, 100);
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(0, -pixelsDown), QPoint(0, -pixelsDown),
                    Qt::NoButton, Qt::NoModifier, phase, false);
  QApplication::sendEvent(target, &event);
}

// A flick down the content: pressed, dragged 60 points up in 60 ms (the content follows 30 of
// them, from the drag threshold on), let go 10 ms later: about 860 points a second.
void flick(QWidget* viewport) {
  // The last argument of each later call is the delay in milliseconds before that event. The
  // table's own clock is the manual scheduler, which these delays do not move.
  QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 150));
  QTest::mouseMove(viewport, QPoint(100, 120), 30);
  QTest::mouseMove(viewport, QPoint(100, 90), 30);
  // The release comes at the place of the last move, so it adds time but no distance: 60 points
  // over 30 + 30 + 10 ms is about 857 a second.
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 90), 10);
}

// Gives each test a table of 320 x 200 that is set up but not yet shown. With rows of 80, the tops
// 0, 80 and 160 lie in view at offset 0, so three rows are filled at first and four when the
// offset cuts through a row at both ends.
class TableViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table.resize(320, 200);
    // Without separators a cell takes the full height of its row, which keeps the expected sizes
    // plain.
    table.setSeparatorStyle(TableViewCellSeparatorStyle::None);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
  }
  // Forgets the calls of the first load, so a test sees only what its own steps cause. The count
  // of created cells is not reset and still includes that load.
  void showTable() {
    table.show();
    rows.calls.clear();
  }
  [[nodiscard]] std::map<int, TableViewCell*> cellsByRow() const {
    std::map<int, TableViewCell*> cells;
    for (TableViewCell* cell : table.visibleCells()) {
      // A visible cell the table cannot place is filed under -1, so it spoils a comparison of maps
      // instead of passing unnoticed.
      cells[table.indexPathForCell(*cell).value_or(IndexPath{-1, -1}).row] = cell;
    }
    return cells;
  }

  FakeRows rows;
  ManualScheduler scheduler;
  TableView table{scheduler};  // after rows and the scheduler, so it goes first
};

TEST_F(TableViewTest, OnlyRowsInViewGetCellsPlacedByTheirHeights) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double height;
    std::vector<double> heights;
    std::vector<int> expectedRows;
    std::vector<int> expectedTops;
    double contentHeight;
  };
  // In the last case the heights 50, 0, 0, 120 and 80 add up to 250 and put the tops at 0, 50, 50,
  // 50 and 170. Rows 1 and 2 have no height but still count as in view and get cells.
  const Case cases[] = {
      {"phone rows of 80", 80, {}, {0, 1, 2}, {0, 80, 160}, 8000},
      {"pad rows of 110", 110, {}, {0, 1}, {0, 110}, 11000},
      {"negative and NaN count as 0",
       0,
       {50, -5, nan, 120, 80},
       {0, 1, 2, 3, 4},
       {0, 50, 50, 50, 170},
       250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own source and table, so no cell or call carries over. The source is
    // declared first and therefore outlives the table that points to it.
    FakeRows source;
    source.height = c.height;
    source.heights = c.heights;
    if (!c.heights.empty()) source.rowsPerSection = {static_cast<int>(c.heights.size())};
    TableView view;
    view.resize(320, 200);
    view.setSeparatorStyle(TableViewCellSeparatorStyle::None);
    view.setDataSource(&source);
    view.setDelegate(&source);
    view.show();

    EXPECT_EQ(source.rowsAsked(), c.expectedRows);
    EXPECT_EQ(rowsOf(view.indexPathsForVisibleRows()), c.expectedRows);
    EXPECT_EQ(view.contentSize(), (Size{320, c.contentHeight}));
    const std::vector<TableViewCell*> cells = view.visibleCells();
    ASSERT_EQ(cells.size(), c.expectedTops.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      EXPECT_EQ(cells[i]->parentWidget(), view.viewport());
      EXPECT_TRUE(cells[i]->isVisible());
      EXPECT_EQ(cells[i]->geometry().top(), c.expectedTops[i]);
      EXPECT_EQ(cells[i]->width(), 320);
    }
    // Only the cases with one height for all rows have a single number to compare with.
    if (c.heights.empty()) {
      EXPECT_EQ(cells[0]->height(), static_cast<int>(c.height));
    }
    expectDisplayFollowsEveryFilledCell(source.calls);
  }
}

TEST_F(TableViewTest, SectionsFollowOneAnother) {
  // Five rows of 80 in all, hence the content height of 400; the empty section takes no space.
  rows.rowsPerSection = {2, 0, 3};
  showTable();
  // The view covers 100 to 300 and so meets the rows with tops at 80, 160 and 240. The first
  // belongs to section 0, the other two to section 2.
  table.setContentOffset({0, 100});  // rows 1 to 3 of the whole table

  const std::vector<IndexPath> expected = {{0, 1}, {2, 0}, {2, 1}};
  EXPECT_EQ(table.indexPathsForVisibleRows(), expected);
  EXPECT_EQ(table.contentSize().height, 400);
  for (TableViewCell* cell : table.visibleCells()) {
    ASSERT_TRUE(table.indexPathForCell(*cell).has_value());
  }
  EXPECT_EQ(table.indexPathForCell(*table.visibleCells()[1]), (IndexPath{2, 0}));
}

TEST_F(TableViewTest, ScrollingFillsOnlyRowsComingIntoViewAndReusesCellsThatLeft) {
  showTable();
  const std::map<int, TableViewCell*> first = cellsByRow();

  // The view now covers 50 to 250: row 3, with its top at 240, comes in, while row 0 still shows
  // its last 30 points. That makes the fourth cell.
  table.setContentOffset({0, 50});
  EXPECT_EQ(rows.rowsAsked(), std::vector<int>{3});
  EXPECT_EQ(rows.count("scroll"), 1);
  EXPECT_EQ(cellsByRow().at(0), first.at(0)) << "a row still in view keeps its cell";

  rows.calls.clear();
  // A jump of more than a view: none of the old rows stays, so four cells are free for the three
  // rows needed.
  table.setContentOffset({0, 800});
  EXPECT_EQ(rows.rowsAsked(), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(table.visibleCells().size(), 3u);
  EXPECT_EQ(rows.created, 4) << "rows 10 to 12 reuse cells that scrolled out";
  expectDisplayFollowsEveryFilledCell(rows.calls);

  rows.calls.clear();
  table.setContentOffset({0, 0});
  EXPECT_EQ(rows.rowsAsked(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rows.created, 4);
  EXPECT_EQ(cellsByRow().at(0), first.at(0)) << "row 0 gets back the cell it showed before";

  // The content is 8000 high and the view 200, so 7800 is the largest offset.
  table.setContentOffset({0, 1e9});
  EXPECT_EQ(table.contentOffset().y, 8000 - 200) << "the offset stays within the content";
}

TEST_F(TableViewTest, DequeueGivesNothingWhenNoCellWaits) {
  EXPECT_EQ(table.dequeueReusableCellWithIdentifier("cell"), nullptr) << "before any load";
  showTable();
  // Cells on screen must never be handed out, or one cell would have to serve two rows.
  EXPECT_EQ(table.dequeueReusableCellWithIdentifier("cell"), nullptr) << "all cells are in view";

  table.setContentOffset({0, 50});  // four rows in view
  table.setContentOffset({0, 0});   // three: row 3's cell waits in the queue
  EXPECT_EQ(table.dequeueReusableCellWithIdentifier("other"), nullptr);
  EXPECT_EQ(table.dequeueReusableCellWithIdentifier(""), nullptr);
  // Asking takes the cell out of the queue, but it stays hidden and outside the visible cells,
  // since no row has received it.
  TableViewCell* waiting = table.dequeueReusableCellWithIdentifier("cell");
  ASSERT_NE(waiting, nullptr);
  EXPECT_TRUE(waiting->isHidden());
  const std::vector<TableViewCell*> shown = table.visibleCells();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), waiting), 0);
  EXPECT_EQ(table.dequeueReusableCellWithIdentifier("cell"), nullptr) << "it was handed out";
}

TEST_F(TableViewTest, ReloadAsksEveryVisibleRowAgainAndGivesEachItsOwnCell) {
  showTable();
  table.setContentOffset({0, 50});
  const std::map<int, TableViewCell*> before = cellsByRow();
  rows.calls.clear();

  // A reload asks for the rows again without making the cells anew: the map compared below shows
  // each row with the very cell it had before.
  table.reloadData();
  EXPECT_EQ(rows.rowsAsked(), (std::vector<int>{0, 1, 2, 3}));
  expectDisplayFollowsEveryFilledCell(rows.calls);
  EXPECT_EQ(cellsByRow(), before);
  EXPECT_EQ(table.contentOffset().y, 50);
  // The offset did not change, so the delegate must hear of no scroll.
  EXPECT_EQ(rows.count("scroll"), 0);

  // Fewer rows than fill the view: the offset comes back into the content, the spare cells hide.
  rows.rowsPerSection = {2};
  rows.calls.clear();
  table.reloadData();
  // Two rows of 80 make 160, less than the view's 200, so 0 is the only offset left. The move from
  // 50 to 0 is reported as one scroll.
  EXPECT_EQ(table.contentOffset().y, 0);
  EXPECT_EQ(rows.count("scroll"), 1);
  EXPECT_EQ(rows.rowsAsked(), (std::vector<int>{0, 1}));
  EXPECT_EQ(table.visibleCells().size(), 2u);
  for (const auto& [row, cell] : before) {
    if (row >= 2) {
      EXPECT_TRUE(cell->isHidden()) << "row " << row;
    }
  }
  // Still the four cells made before the reloads: two are in use and two wait.
  EXPECT_EQ(rows.created, 4);
}

TEST_F(TableViewTest, IndexPathForCellTellsWhereTheCellIsShownNow) {
  showTable();
  TableViewCell* rowOne = cellsByRow().at(1);
  EXPECT_EQ(table.indexPathForCell(*rowOne), (IndexPath{0, 1}));

  table.setContentOffset({0, 400});  // rows 5 to 7: row 1's cell now shows one of them
  const auto moved = table.indexPathForCell(*rowOne);
  // Three cells exist and three rows are in view, so the cell that showed row 1 must be in use
  // again.
  ASSERT_TRUE(moved.has_value());
  EXPECT_GE(moved->row, 5);

  rows.rowsPerSection = {2};  // two rows in view: the third cell waits in the queue
  table.reloadData();
  int queued = 0;
  // Searches the viewport's children because visibleCells leaves out the waiting cells; those
  // remain children of the viewport, hidden.
  for (TableViewCell* cell : table.viewport()->findChildren<TableViewCell*>()) {
    if (!table.indexPathForCell(*cell).has_value()) {
      ++queued;
      EXPECT_TRUE(cell->isHidden());
    }
  }
  EXPECT_EQ(queued, 1);

  TableViewCell foreign;
  // Asking about a cell the table does not hold is allowed and gives no path.
  EXPECT_FALSE(table.indexPathForCell(foreign).has_value());
  FakeRows otherRows;
  TableView other;
  other.resize(320, 200);
  other.setDataSource(&otherRows);
  other.show();
  // This cell is on screen at a valid row, but of another table, so being visible is not enough to
  // get a path.
  EXPECT_FALSE(table.indexPathForCell(*other.visibleCells().front()).has_value());
}

TEST_F(TableViewTest, MouseDragCallsWillBeginThenDidEndOnce) {
  struct Case {
    const char* name;
    int releaseDelayMs;  // time since the last move, as the event timestamps tell it
    bool decelerate;
  };
  // The two cases move the pointer alike and differ only in the pause before the release, so the
  // pause alone decides whether the table goes on moving.
  const Case cases[] = {{"flick", 1, true}, {"held still before the release", 500, false}};
  showTable();
  QWidget* viewport = table.viewport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Goes back to the top before the calls are cleared, so the scroll this may cause is not
    // counted as part of the drag.
    table.setContentOffset({0, 0});
    rows.calls.clear();

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 150));
    QTest::mouseMove(viewport, QPoint(100, 146));  // under the drag threshold
    EXPECT_TRUE(rows.dragCalls().empty());
    // Now 20 points from the press, which crosses the threshold. The content follows from here,
    // not from the press, so the move on to y = 90 scrolls it by 40.
    QTest::mouseMove(viewport, QPoint(100, 130));
    QTest::mouseMove(viewport, QPoint(100, 90));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 90), c.releaseDelayMs);

    EXPECT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(rows.calls.back().what, "end");
    EXPECT_EQ(rows.calls.back().decelerate, c.decelerate);
    EXPECT_EQ(table.contentOffset().y, 40) << "the content follows the pointer from the threshold";
    EXPECT_GE(rows.count("scroll"), 1);
    EXPECT_EQ(rows.count("select"), 0) << "a drag is not a tap";
  }
}

TEST_F(TableViewTest, TouchDragCallsWillBeginThenDidEndOnce) {
  showTable();
  // QTest hands the device over to the caller.
  const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
  QPointingDevice* screen = device.get();
  QWidget* viewport = table.viewport();

  // The object returned by touchEvent sends its event when it is destroyed at the end of the
  // statement, so each line delivers one event.
  QTest::touchEvent(viewport, screen).press(0, QPoint(100, 150));
  QTest::touchEvent(viewport, screen).move(0, QPoint(100, 120));
  QTest::touchEvent(viewport, screen).move(0, QPoint(100, 60));
  QTest::touchEvent(viewport, screen).release(0, QPoint(100, 60));

  EXPECT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
  // The move to 120 starts the drag, and the 60 points from there to y = 60 scroll the content.
  EXPECT_EQ(table.contentOffset().y, 60);
  EXPECT_EQ(rows.count("select"), 0);
}

TEST_F(TableViewTest, WheelGestureEndsInExactlyOneDidEnd) {
  showTable();
  QWidget* viewport = table.viewport();

  // A trackpad tells where its gesture ends.
  sendWheel(viewport, Qt::ScrollBegin, 0);
  sendWheel(viewport, Qt::ScrollUpdate, 30);
  sendWheel(viewport, Qt::ScrollUpdate, 30);
  sendWheel(viewport, Qt::ScrollEnd, 0);
  EXPECT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
  EXPECT_FALSE(rows.calls.back().decelerate);
  EXPECT_EQ(table.contentOffset().y, 60);
  // Far longer than the idle interval: a timer left running by the gesture would fire here and
  // report a second end.
  scheduler.advance(10.0);
  EXPECT_EQ(rows.count("end"), 1) << "no stillness ends it again";

  // A plain wheel ends once it has been still for the idle interval (250 ms), counted from its
  // last step.
  rows.calls.clear();
  for (int notch = 0; notch < 3; ++notch) {
    sendWheel(viewport, Qt::NoScrollPhase, 20);
    // Each pause is shorter than the 0.25 s interval, but the three add up to 0.6 s. The drag
    // stays open only if each step starts the wait afresh.
    scheduler.advance(0.2);
  }
  EXPECT_EQ(rows.dragCalls(), std::vector<std::string>{"begin"});
  // The 0.2 s after the last step and this 0.05 s make up the full interval.
  scheduler.advance(0.05);
  EXPECT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
  // The trackpad gesture left the offset at 60, and three steps of 20 were added.
  EXPECT_EQ(table.contentOffset().y, 120);

  rows.calls.clear();
  table.setWheelIdleInterval(5ms);
  sendWheel(viewport, Qt::NoScrollPhase, 20);
  scheduler.advance(0.005);
  EXPECT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
}

TEST_F(TableViewTest, AFlickCoastsOnSlowingDownUntilItStopsOrReachesTheEnd) {
  showTable();
  flick(table.viewport());
  ASSERT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
  EXPECT_TRUE(rows.calls.back().decelerate);
  const double released = table.contentOffset().y;
  EXPECT_EQ(released, 30);

  rows.calls.clear();
  // Coasting moves only when the scheduler advances, so one step of 16 ms gives exactly one frame
  // to measure.
  scheduler.advance(0.016);
  const double firstFrame = table.contentOffset().y - released;
  EXPECT_GT(firstFrame, 0) << "the first frame moves it on";
  EXPECT_EQ(rows.count("scroll"), 1);
  scheduler.advance(0.016);
  // Taking off the release offset and the first frame leaves the second frame's distance, which
  // has to be shorter.
  EXPECT_LT(table.contentOffset().y - released - firstFrame, firstFrame) << "and slows down";

  scheduler.advance(30.0);
  // No callback is left with the scheduler; a coast that kept asking for frames without moving
  // would fail here.
  EXPECT_EQ(scheduler.pendingCount(), 0u) << "the coast has stopped";
  const double stopped = table.contentOffset().y;
  EXPECT_GT(stopped, released + 2 * firstFrame);
  // Stopping short of the last offset shows that the coast ran out by itself and was not cut off
  // by the end of the content.
  EXPECT_LT(stopped, 8000 - 200);
  EXPECT_TRUE(rows.dragCalls().empty()) << "coasting is no drag";

  // Near the end the coast stops there.
  table.setContentOffset({0, 8000 - 200 - 100});
  flick(table.viewport());
  scheduler.advance(30.0);
  EXPECT_EQ(table.contentOffset().y, 8000 - 200);
}

TEST_F(TableViewTest, APressStopsACoastAndIsNoTap) {
  showTable();
  flick(table.viewport());
  // Long enough to be moving and too short to have stopped, so the click below falls into a
  // running coast.
  scheduler.advance(0.1);
  rows.calls.clear();

  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
  const double stopped = table.contentOffset().y;
  // A coast that had only paused would move the offset during this second.
  scheduler.advance(1.0);
  EXPECT_EQ(table.contentOffset().y, stopped);
  EXPECT_EQ(rows.count("select"), 0);

  // The same click at the same place, now on a resting table, shows that the coast was the reason
  // the first one selected nothing.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(rows.count("select"), 1) << "the next press is a tap again";
}

TEST_F(TableViewTest, ATableTakesItsWindowsSchedulerOrNoneAndThenNeverCoasts) {
  const DeviceProfile profile = *DeviceProfile::named("iphone");
  ManualScheduler windowScheduler;
  Window window(profile, windowScheduler);
  FakeRows source;
  // Built without a scheduler; it has only the window to get one from once it is added there.
  auto* inWindow = new TableView;  // as an interface file makes it
  inWindow->setGeometry(0, 20, 320, 200);
  inWindow->setDataSource(&source);
  inWindow->setDelegate(&source);
  window.addSubview(inWindow);
  window.show();

  flick(inWindow->viewport());
  EXPECT_TRUE(source.calls.back().decelerate);
  // Frames waiting on the window's scheduler show that the table took that one.
  EXPECT_GT(windowScheduler.pendingCount(), 0u);
  windowScheduler.advance(30.0);
  EXPECT_GT(inWindow->contentOffset().y, 30);

  FakeRows alone;
  // In no window and given no scheduler. Dragging still scrolls it by 30, but the end of the drag
  // must announce no deceleration, since none will follow.
  TableView standing;
  standing.resize(320, 200);
  standing.setDataSource(&alone);
  standing.setDelegate(&alone);
  standing.show();
  flick(standing.viewport());
  EXPECT_FALSE(alone.calls.back().decelerate) << "no clock to coast on";
  EXPECT_EQ(standing.contentOffset().y, 30);
  alone.calls.clear();
  // Without a clock the idle interval cannot be timed, so each step has to be ended at once.
  for (int notch = 0; notch < 2; ++notch) sendWheel(standing.viewport(), Qt::NoScrollPhase, 20);
  EXPECT_EQ(alone.dragCalls(), (std::vector<std::string>{"begin", "end", "begin", "end"}))
      << "each step of a plain wheel is a drag of its own";
}

TEST_F(TableViewTest, KeysScrollTheTableAsOneDragEach) {
  struct Case {
    Qt::Key key;
    double offsetAfter;
  };
  // The cases run on from one another, so their order matters. A page is the view's height of 200
  // and an arrow key moves 40: 0 + 200, + 40, - 200, - 40, and then no further up.
  const Case cases[] = {
      {Qt::Key_PageDown, 200}, {Qt::Key_Down, 240}, {Qt::Key_PageUp, 40},
      {Qt::Key_Up, 0},         {Qt::Key_Up, 0},  // already at the top: still a drag, so the screen
                                                 // may act on its end
  };
  showTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key));
    rows.calls.clear();
    QTest::keyClick(&table, c.key);
    EXPECT_EQ(table.contentOffset().y, c.offsetAfter);
    EXPECT_EQ(rows.dragCalls(), (std::vector<std::string>{"begin", "end"}));
    // With "begin" first and "end" last, the scroll between them is reported inside the drag.
    EXPECT_EQ(rows.calls.front().what, "begin");
    EXPECT_EQ(rows.calls.back().what, "end");
    EXPECT_FALSE(rows.calls.back().decelerate);
  }
}

TEST_F(TableViewTest, TapSelectsOnlyRowsWhoseCellAcceptsInteraction) {
  // Only the odd rows accept interaction, so of rows 0 to 2 in view just row 1 can be selected.
  rows.interactive = [](int row) { return row % 2 == 1; };
  showTable();
  const std::map<int, TableViewCell*> cells = cellsByRow();

  // On the interactive cell itself, as the pointer finds it; the cell passes it on.
  QTest::mouseClick(cells.at(1), Qt::LeftButton, {}, QPoint(30, 40));
  // A cell without interaction lets the click through to the viewport beneath.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(30, 40));
  // With y = 190 this falls in row 2, which spans 160 to 240; the click before it, at y = 40,
  // falls in row 0. Both refuse interaction.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(30, 200 - 10));

  std::vector<int> selected;
  for (const Call& call : rows.calls) {
    if (call.what == "select") selected.push_back(call.row);
  }
  EXPECT_EQ(selected, std::vector<int>{1});
  EXPECT_TRUE(rows.dragCalls().empty());
}

TEST_F(TableViewTest, ReloadRequestedWhileFillingARowRunsAfterThePass) {
  struct Case {
    const char* name;
    int reloads;  // how many fillings ask for a reload
    std::vector<int> expectedRows;
  };
  // One request or one at each filling gives the same result: the pass under way finishes, then
  // one more runs. The second case would never return from show() if each request led to a further
  // pass at once.
  const Case cases[] = {
      {"once", 1, {0, 1, 2, 0, 1, 2}},
      {"at every filling", std::numeric_limits<int>::max(), {0, 1, 2, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRows source;
    int reloadsLeft = c.reloads;
    // Calls the table while it waits for the cell of a row, which is the moment at which a reload
    // must not start.
    source.duringCellForRow = [&](TableView& t) {
      if (reloadsLeft-- > 0) t.reloadData();
    };
    TableView view;
    view.resize(320, 200);
    view.setDataSource(&source);
    view.setDelegate(&source);
    view.show();

    EXPECT_EQ(source.maxDepth, 1) << "no filling runs inside another";
    EXPECT_EQ(source.rowsAsked(), c.expectedRows);
    EXPECT_EQ(view.visibleCells().size(), 3u);
    // The second pass reuses the three cells of the first.
    EXPECT_EQ(source.created, 3);
  }
}

TEST_F(TableViewTest, EmptyRowsAndDeletedCellsLeaveTheTableWorking) {
  rows.leaveEmpty = [](int row) { return row == 1; };
  // Shown directly and not through showTable, because the calls of this first load are counted
  // below.
  table.show();
  EXPECT_EQ(table.visibleCells().size(), 2u);
  // The empty row keeps its place among the visible index paths although it has no cell.
  EXPECT_EQ(rowsOf(table.indexPathsForVisibleRows()), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(rows.count("display"), 2) << "nothing is displayed for the empty row";

  QPointer<TableViewCell> rowTwo = cellsByRow().at(2);
  // Deletes a cell the table is showing, without telling the table. The pointer is guarded, so it
  // turns null with the cell.
  delete rowTwo.data();
  EXPECT_EQ(table.visibleCells().size(), 1u);
  // Scrolling away and back and then reloading takes the table through its reuse of cells after
  // the deletion; row 2 must end up with a cell again, and row 1 without one.
  table.setContentOffset({0, 400});
  table.setContentOffset({0, 0});
  table.reloadData();
  EXPECT_EQ(table.visibleCells().size(), 2u);
}

TEST_F(TableViewTest, SeparatorStyleDecidesTheLineAtTheFootOfEachRow) {
  struct Case {
    TableViewCellSeparatorStyle style;
    int cellHeight;
    bool line;
  };
  // The line takes one pixel from a row of 80, so the cell shrinks to 79 and leaves y = 79 free
  // for it.
  const Case cases[] = {{TableViewCellSeparatorStyle::SingleLine, 79, true},
                        {TableViewCellSeparatorStyle::None, 80, false}};
  // On white, a separator shows as a pixel of some other colour, so the test need not know which.
  table.setBackgroundColor(Color::whiteColor());
  showTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    // Set while the table is on screen and with no reload after it, so the cells in view must take
    // their new height straight away.
    table.setSeparatorStyle(c.style);
    EXPECT_EQ(table.visibleCells().front()->height(), c.cellHeight);
    const QImage picture = table.grab().toImage();
    const QColor foot = picture.pixelColor(10, 79);
    EXPECT_EQ(foot != QColor(Qt::white), c.line) << foot.name().toStdString();
    // The middle of the row stays white in both cases, so the dark pixel at the foot is a line and
    // not a filled cell.
    EXPECT_EQ(picture.pixelColor(10, 40), QColor(Qt::white));
  }
}

}  // namespace
}  // namespace pellora::platform
