// The table view, the coordinator of its parts: the passes that give the rows in view their cells
// (over the row layout, the visible rows and the reuse queue), Qt's input handed to the scroll
// kinetics, and what the kinetics does told to the delegate and the scroll indicator.
#include "TableView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include <QApplication>
#include <QColor>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include "ScrollIndicator.h"
#include "TableViewCell.h"
#include "Window.h"
#include "platform/table/ReuseQueue.h"
#include "platform/table/RowLayout.h"
#include "platform/table/ScrollKinetics.h"
#include "platform/table/VisibleRows.h"

namespace pellora::platform {

namespace {

constexpr double kDefaultRowHeight = 44.0;
constexpr double kLineStep = 40.0;        // points per arrow key
constexpr double kWheelNotchStep = 60.0;  // points per wheel notch (an angle delta of 120)
// Work requested during the follow-up pass is left to the event loop, so a data source that
// reloads at every filling cannot hold the caller forever.
constexpr int kSynchronousRounds = 2;

// Rounds to the nearest pixel. Cells and separators both go through it, so the same edge lands on
// the same pixel in both.
int toPixels(double points) { return static_cast<int>(std::lround(points)); }

QColor separatorColor() { return QColor(200, 199, 204); }

std::uint64_t timeOf(const QInputEvent& event) { return event.timestamp(); }

Point pointOf(QPointF position) { return {position.x(), position.y()}; }

// Counts the calls out to the data source and the delegate that are running.
class CallOut {
 public:
  // Tied to scope so that early returns leave the count right. While it is above zero, settle does
  // nothing and requests stay behind as flags.
  explicit CallOut(int& depth) : depth_(depth) { ++depth_; }
  ~CallOut() { --depth_; }
  CallOut(const CallOut&) = delete;
  CallOut& operator=(const CallOut&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Holds the table's state and runs its passes. Requests set reloadPending, layoutPending or
// scrollPending and then call settle or postSettle; settle alone starts a pass, and only while
// callDepth is 0. A reload pass reads the model and asks for every row in view again, while a
// layout pass keeps the cells still in view and fills just the rows that came in. The kinetics
// moves the content through the ScrollTarget overrides, which lead back to settle.
class TableViewPrivate final : public ScrollTarget {
 public:
  TableViewPrivate(TableView& table, Scheduler* scheduler);

  // Layout.
  void syncViewport();
  [[nodiscard]] double maxOffset() const { return layout.maxOffset(q.height()); }
  [[nodiscard]] RowRange rowsInView() const { return layout.rowsInView(offsetY, q.height()); }
  void place(TableViewCell& cell, int row);

  // Passes over the rows in view.
  void loadModel();
  void reloadPass();
  void layoutPass();
  void fill(int row);
  TableViewCell* askForCell(int row);
  bool take(TableViewCell& cell);
  void settle();
  void postSettle();
  template <class F>
  void notify(F&& call);

  // Reuse.
  void enqueue(TableViewCell& cell, int row, bool hideNow);
  void forget(TableViewCell& cell);
  void releaseAllCells();

  // Input.
  bool viewportEvent(QEvent* event);
  void paintSeparators();
  void touch(QTouchEvent* event);
  void wheel(QWheelEvent* event);
  void updateIndicator();

  // What the kinetics moves and tells.
  [[nodiscard]] double contentOffset() const override { return offsetY; }
  [[nodiscard]] double maxContentOffset() const override { return maxOffset(); }
  void scrollTo(double y) override;
  void willBeginDragging() override;
  void didEndDragging(bool willDecelerate) override;
  void tapped(Point at) override;
  void showScrollIndicator(bool shown) override;
  [[nodiscard]] Scheduler* scheduler() const override;

  TableView& q;
  TableViewDataSource* dataSource = nullptr;
  TableViewDelegate* delegate = nullptr;
  QWidget* viewport = nullptr;
  ScrollIndicator* indicator = nullptr;

  RowLayout layout{static_cast<double>(QWIDGETSIZE_MAX)};
  double offsetY = 0;
  bool loaded = false;
  VisibleRows<TableViewCell> visible;
  ReuseQueue<TableViewCell> queue;
  std::vector<TableViewCell*> justQueued;  // queued by a reload, hidden once it has ended
  // While a pass fills rows: the row whose cell the data source is asked for, and the rows the
  // pass fills.
  int askingRow = -1;
  // Read together with askingRow by dequeueReusableCellWithIdentifier, which a data source calls
  // from inside the pass.
  RowRange filling;

  int callDepth = 0;
  bool reloadPending = false;
  bool layoutPending = false;
  bool scrollPending = false;
  // True while a queued settle has yet to run, so requests made in between share that one call.
  bool settlePosted = false;

  // Given at construction, or else the one of the window the table is in.
  Scheduler* const ownScheduler;
  ScrollKinetics kinetics;
  int touchId = -1;  // the touch point that moves the content, or -1
  // The kinetics' last word on the bar, kept so that passes and resizes can place it again without
  // asking.
  bool indicatorWanted = false;
};

TableViewPrivate::TableViewPrivate(TableView& table, Scheduler* scheduler)
    : q(table),
      ownScheduler(scheduler),
      kinetics(*this, static_cast<double>(QApplication::startDragDistance())) {
  viewport = new QWidget(&q);
  viewport->setObjectName(QStringLiteral("viewport"));
  // Without this attribute Qt does not deliver touch events to the widget, and touch would not see
  // them.
  viewport->setAttribute(Qt::WA_AcceptTouchEvents);
  viewport->setGeometry(q.rect());
  indicator = new ScrollIndicator(viewport);
}

// ---------------------------------------------------------------------------------------------
// Layout

void TableViewPrivate::syncViewport() {
  if (viewport->geometry() != q.rect()) viewport->setGeometry(q.rect());
}

void TableViewPrivate::place(TableViewCell& cell, int row) {
  // Both edges are rounded and the height is their difference, so neighbours meet without gap or
  // overlap. With edges at 0, 44.5 and 89 the rows become 0 to 45 and 45 to 89, 45 and 44 px high.
  // SingleLine then takes one pixel off each cell for its line.
  const int top = toPixels(layout.top(row) - offsetY);
  int height = toPixels(layout.bottom(row) - offsetY) - top;
  if (q.separatorStyle_ == TableViewCellSeparatorStyle::SingleLine && height >= 1) --height;
  const QRect frame(0, top, q.width(), height);
  if (cell.geometry() != frame) cell.setGeometry(frame);
}

// ---------------------------------------------------------------------------------------------
// Passes

void TableViewPrivate::loadModel() {
  // Copied so that one load asks the same two objects throughout, even if a callback sets another
  // data source or delegate. Without a source the section count is 0.
  TableViewDataSource* const source = dataSource;
  TableViewDelegate* const heights = delegate;
  layout.reload(
      source != nullptr ? source->numberOfSectionsInTableView(q) : 0,
      [&](int section) { return source->tableViewNumberOfRowsInSection(q, section); },
      [&](const IndexPath& indexPath) {
        return heights != nullptr ? heights->tableViewHeightForRowAtIndexPath(q, indexPath)
                                  : kDefaultRowHeight;
      });
  loaded = true;
}

void TableViewPrivate::reloadPass() {
  // Covers the whole pass: a callback that asks for a reload or a new offset just leaves flags,
  // and no second pass starts inside this one.
  CallOut pass(callDepth);
  syncViewport();
  loadModel();
  // New content may be shorter. At offset 600 in a 400 point view, content that shrinks to 700
  // allows at most 300, so the offset becomes 300 and the delegate is told of a scroll.
  const double kept = std::clamp(offsetY, 0.0, maxOffset());
  if (kept != offsetY) {
    offsetY = kept;
    scrollPending = true;
  }
  // Every row is asked again; its cell waits in the queue meanwhile, still shown, so the row
  // gets it back and nothing flickers.
  filling = rowsInView();
  visible.clear(filling.first, [this](TableViewCell& cell, int row) { enqueue(cell, row, false); });
  while (const auto row = visible.grow(filling)) fill(*row);
  // Cells that a row took back have left the queue and stay shown; those still waiting belong to
  // no row and are hidden now.
  for (TableViewCell* cell : justQueued) {
    if (queue.isWaiting(cell)) cell->hide();
  }
  justQueued.clear();
  filling = {};
}

void TableViewPrivate::layoutPass() {
  // Without a loaded model there are no heights to lay out from, and the reload pass does all that
  // this one would.
  if (!loaded) {
    reloadPass();
    return;
  }
  CallOut pass(callDepth);
  syncViewport();
  const double kept = std::clamp(offsetY, 0.0, maxOffset());
  if (kept != offsetY) {
    offsetY = kept;
    scrollPending = true;
  }
  filling = rowsInView();
  // Leaving rows give up their cells before new rows are filled, so those cells can be reused at
  // once. Going from rows 0 to 9 on to rows 3 to 12 queues the cells of 0 to 2, moves those of 3
  // to 9 and asks for 10 to 12.
  visible.keepOnly(filling, [this](TableViewCell& cell, int row) { enqueue(cell, row, true); });
  // A row whose data source gave no cell is still a visible row, with a null cell.
  visible.forEach([this](int row, TableViewCell* cell) {
    if (cell != nullptr) place(*cell, row);
  });
  while (const auto row = visible.grow(filling)) fill(*row);
  filling = {};
}

TableViewCell* TableViewPrivate::askForCell(int row) {
  if (dataSource == nullptr) return nullptr;
  CallOut call(callDepth);
  // Set just for the length of the call: it lets a dequeue made inside prefer the cell that last
  // showed this row.
  askingRow = row;
  TableViewCell* cell = dataSource->tableViewCellForRowAtIndexPath(q, layout.indexPathOf(row));
  askingRow = -1;
  return cell;
}

// Gets one row its cell in a fixed order: ask, adopt, drop the cell's earlier places, record it,
// place it, tell the delegate, show it. The delegate therefore sees the cell filled and in its
// final geometry, and its changes are in before the cell appears.
void TableViewPrivate::fill(int row) {
  TableViewCell* cell = askForCell(row);
  // Comes before the null check, so the queue hears of the answer even when there is no cell.
  queue.returnLent(cell);
  if (cell == nullptr) return;
  // Only a cell of this table can be in its queue or in another row.
  const bool known = cell->table_ == &q;
  // known has to be read before this call, which sets table_ and would make a new cell look like
  // an old one.
  if (!take(*cell)) return;
  if (known) {
    // A cell handed to two rows stays with the later one.
    visible.remove(cell);
    queue.remove(cell);
  }
  visible.setCell(row, cell);
  place(*cell, row);
  if (delegate != nullptr) {
    // The delegate may destroy the cell or cause it to be taken from this row. Either way the cell
    // must not be shown here afterwards, and a destroyed one must not be touched.
    const QPointer<TableViewCell> alive(cell);
    {
      CallOut call(callDepth);
      delegate->tableViewWillDisplayCellForRowAtIndexPath(q, *cell, layout.indexPathOf(row));
    }
    if (alive == nullptr || visible.cellAt(row) != cell) return;
  }
  cell->show();
}

// Makes the cell a child of the viewport, which then owns it as its Qt parent. A cell of another
// table is first forgotten there, so two tables never both refer to it. False means that the cell
// was refused and the row stays empty.
bool TableViewPrivate::take(TableViewCell& cell) {
  if (cell.table_ != &q) {
    if (cell.table_ != nullptr) cell.table_->forgetCell(cell);
    // A widget that holds the table cannot become one of its cells.
    if (cell.isAncestorOf(&q)) return false;
    cell.table_ = &q;
  }
  // Qt hides a widget when its parent changes; fill shows it again at its end.
  if (cell.parentWidget() != viewport) cell.setParent(viewport);
  return true;
}

// Calls the delegate with callDepth raised and settles afterwards, so what the delegate asked for
// is carried out once it has returned. Inside an outer call this settle does nothing and the
// requests wait for a later one.
template <class F>
void TableViewPrivate::notify(F&& call) {
  if (delegate == nullptr) return;
  {
    CallOut out(callDepth);
    std::forward<F>(call)(*delegate);
  }
  settle();
}

// Carries out pending work, at most two rounds of it at once. If scrollViewDidScroll calls
// reloadData in the first round, the nested settle returns at the depth check and the second round
// does the reload. Whatever the second round leaves pending goes to the event loop.
void TableViewPrivate::settle() {
  if (callDepth > 0) return;
  for (int round = 0; round < kSynchronousRounds; ++round) {
    if (!reloadPending && !layoutPending && !scrollPending) return;
    if (reloadPending) {
      // Flags are cleared before the pass, so that a request made during it survives for the next
      // round. A reload also places every row, which makes a pending layout needless.
      reloadPending = layoutPending = false;
      reloadPass();
    } else if (layoutPending) {
      layoutPending = false;
      layoutPass();
    }
    updateIndicator();
    // Separators are painted on the viewport at the current offset, so moving the cells alone
    // would leave old lines behind.
    viewport->update();
    // Told after the pass, so the delegate finds visible rows that match the new offset. Clearing
    // the flag first keeps a scroll made by the delegate itself.
    if (scrollPending) {
      scrollPending = false;
      if (delegate != nullptr) {
        CallOut call(callDepth);
        delegate->scrollViewDidScroll(q);
      }
    }
  }
  if (reloadPending || layoutPending || scrollPending) postSettle();
}

void TableViewPrivate::postSettle() {
  if (settlePosted) return;
  settlePosted = true;
  // The table is the context object: Qt drops the queued call if the table is destroyed first, so
  // the captured pointer is not used after its end.
  QMetaObject::invokeMethod(
      &q,
      [this] {
        // Cleared before settle, which may need to post again.
        settlePosted = false;
        settle();
      },
      Qt::QueuedConnection);
}

void TableViewPrivate::scrollTo(double y) {
  if (!std::isfinite(y)) return;
  // Before the first load the content height is unknown, so just the lower bound applies and the
  // reload pass clamps the rest. An offset of 500 set early, with 600 points of content in a 400
  // point view, becomes 200 then.
  y = loaded ? std::clamp(y, 0.0, maxOffset()) : std::max(0.0, y);
  if (y == offsetY) return;
  // The offset changes at once, even inside a callback, while the cells and the delegate catch up
  // in settle.
  offsetY = y;
  layoutPending = true;
  scrollPending = true;
  settle();
}

// ---------------------------------------------------------------------------------------------
// Reuse

void TableViewPrivate::enqueue(TableViewCell& cell, int row, bool hideNow) {
  queue.enqueue(cell, row);
  if (hideNow) {
    cell.hide();
  } else {
    justQueued.push_back(&cell);
  }
}

// Clears the cell from the visible rows, the queue and the list of a running reload, since a
// pointer left in any of them could be used after the cell is gone.
void TableViewPrivate::forget(TableViewCell& cell) {
  visible.remove(&cell);
  queue.forget(&cell);
  std::erase(justQueued, &cell);
  cell.table_ = nullptr;
}

void TableViewPrivate::releaseAllCells() {
  visible.forEach([](int, TableViewCell* cell) {
    if (cell != nullptr) cell->table_ = nullptr;
  });
  queue.forEach([](TableViewCell& cell) { cell.table_ = nullptr; });
}

// ---------------------------------------------------------------------------------------------
// Input

bool TableViewPrivate::viewportEvent(QEvent* event) {
  // True ends the event here; false passes it on to the viewport's own handling.
  switch (event->type()) {
    case QEvent::Paint:
      // Runs before the cells are painted, as Qt draws children after their parent. The lines stay
      // visible in the pixel that place leaves free under each cell.
      paintSeparators();
      return false;
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to start a press too or that
    // click would be lost.
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      mouse->accept();
      // While a finger moves the content, mouse presses are swallowed without reaching the
      // kinetics.
      if (touchId < 0) kinetics.press(pointOf(mouse->position()), timeOf(*mouse));
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (touchId >= 0 || !kinetics.isTracking()) {
        return false;
      }
      mouse->accept();
      // The release went elsewhere (the button came up outside the window, say).
      if (!mouse->buttons().testFlag(Qt::LeftButton)) {
        kinetics.release(pointOf(mouse->position()), timeOf(*mouse));
      } else {
        kinetics.move(pointOf(mouse->position()), timeOf(*mouse));
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || touchId >= 0) return false;
      mouse->accept();
      kinetics.release(pointOf(mouse->position()), timeOf(*mouse));
      return true;
    }
    case QEvent::Wheel:
      wheel(static_cast<QWheelEvent*>(event));
      return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
      touch(static_cast<QTouchEvent*>(event));
      return true;
    default:
      return false;
  }
}

void TableViewPrivate::paintSeparators() {
  if (q.separatorStyle_ != TableViewCellSeparatorStyle::SingleLine || visible.empty()) return;
  QPainter painter(viewport);
  const QColor color = separatorColor();
  visible.forEach([&](int row, const TableViewCell*) {
    const int top = toPixels(layout.top(row) - offsetY);
    // Uses the same rounding as place. A row from 0 to 44 has a 43 px cell on pixels 0 to 42 and
    // its line on pixel 43. Rows that round to no height get no line.
    const int bottom = toPixels(layout.bottom(row) - offsetY);
    if (bottom - top < 1) return;
    painter.fillRect(QRect(0, bottom - 1, viewport->width(), 1), color);
  });
}

void TableViewPrivate::touch(QTouchEvent* event) {
  event->accept();
  // A cancelled touch has no release, so the kinetics is told separately and the finger is given
  // up.
  if (event->type() == QEvent::TouchCancel) {
    touchId = -1;
    kinetics.cancel();
    return;
  }
  const QList<QEventPoint>& points = event->points();
  if (event->type() == QEvent::TouchBegin) {
    if (points.isEmpty()) return;
    touchId = points.front().id();
    kinetics.press(pointOf(points.front().position()), timeOf(*event));
    return;
  }
  // Only the finger that began the touch moves the content.
  const auto point = std::find_if(points.begin(), points.end(),
                                  [this](const QEventPoint& p) { return p.id() == touchId; });
  // Once the tracked finger has lifted, the others do nothing until a new touch begins.
  if (touchId < 0 || point == points.end()) return;
  if (event->type() == QEvent::TouchEnd || point->state() == QEventPoint::Released) {
    // Reset before the release, which may call out to the delegate, so that the touch is already
    // over by then. A finger can lift in a TouchUpdate while others stay down, hence the test of
    // its own state.
    touchId = -1;
    kinetics.release(pointOf(point->position()), timeOf(*event));
  } else {
    kinetics.move(pointOf(point->position()), timeOf(*event));
  }
}

void TableViewPrivate::wheel(QWheelEvent* event) {
  event->accept();
  // Qt's deltas point up the content.
  const double delta = !event->pixelDelta().isNull()
                           ? -static_cast<double>(event->pixelDelta().y())
                           : -event->angleDelta().y() / 120.0 * kWheelNotchStep;
  ScrollKinetics::WheelPhase phase = ScrollKinetics::WheelPhase::None;
  switch (event->phase()) {
    case Qt::NoScrollPhase:
      break;
    case Qt::ScrollBegin:
      phase = ScrollKinetics::WheelPhase::Begin;
      break;
    case Qt::ScrollUpdate:
      phase = ScrollKinetics::WheelPhase::Update;
      break;
    case Qt::ScrollEnd:
      phase = ScrollKinetics::WheelPhase::End;
      break;
    case Qt::ScrollMomentum:
      phase = ScrollKinetics::WheelPhase::Momentum;
      break;
  }
  kinetics.wheel(delta, phase);
}

void TableViewPrivate::willBeginDragging() {
  notify([this](TableViewDelegate& d) { d.scrollViewWillBeginDragging(q); });
}

void TableViewPrivate::didEndDragging(bool willDecelerate) {
  notify([this, willDecelerate](TableViewDelegate& d) {
    d.scrollViewDidEndDraggingWillDecelerate(q, willDecelerate);
  });
}

void TableViewPrivate::tapped(Point at) {
  // The tap is in viewport coordinates and the layout in content ones. With rows of 44 points, a
  // tap at 30 under an offset of 100 is at 130, in row 2 (88 to 132).
  const std::optional<int> row = layout.rowAt(at.y + offsetY);
  if (!row) return;
  const TableViewCell* cell = visible.cellAt(*row);
  if (cell == nullptr || !cell->isUserInteractionEnabled()) return;
  // Taken before the call and captured by value, so a reload asked for by the delegate cannot
  // change the path it was given.
  const IndexPath indexPath = layout.indexPathOf(*row);
  notify([this, indexPath](TableViewDelegate& d) {
    d.tableViewDidSelectRowAtIndexPath(q, indexPath);
  });
}

void TableViewPrivate::showScrollIndicator(bool shown) {
  indicatorWanted = shown;
  updateIndicator();
}

// Looked up at each call because the table may move to another window. Null means no timing at
// all.
Scheduler* TableViewPrivate::scheduler() const {
  if (ownScheduler != nullptr) return ownScheduler;
  if (auto* window = qobject_cast<Window*>(q.window())) return &window->scheduler();
  return nullptr;
}

void TableViewPrivate::updateIndicator() {
  indicator->track(q.size(), layout.contentHeight(), offsetY, indicatorWanted);
}

// ---------------------------------------------------------------------------------------------
// TableView

TableView::TableView(QWidget* parent) : TableView(nullptr, parent) {}

TableView::TableView(Scheduler& scheduler, QWidget* parent) : TableView(&scheduler, parent) {}

TableView::TableView(Scheduler* scheduler, QWidget* parent)
    : View(parent), d_(std::make_unique<TableViewPrivate>(*this, scheduler)) {
  // Key events go to the widget with focus, so without a focus policy the scrolling keys would not
  // arrive.
  setFocusPolicy(Qt::StrongFocus);
  // The viewport is a plain QWidget; its painting and input reach viewportEvent through this
  // filter.
  d_->viewport->installEventFilter(this);
}

TableView::~TableView() {
  // The widget tree deletes the cells after this body has run: they must not call back.
  d_->releaseAllCells();
  d_->viewport->removeEventFilter(this);
  // Leaves d_ null while the base classes are torn down, which is the case that eventFilter and
  // forgetCell test for.
  d_.reset();
}

// A visible table reloads from the event loop rather than here, so setting the data source and the
// delegate in a row costs one reload. A hidden one waits for showEvent. The table does not own the
// object.
void TableView::setDataSource(TableViewDataSource* dataSource) {
  d_->dataSource = dataSource;
  d_->loaded = false;
  if (isVisible()) {
    d_->reloadPending = true;
    d_->postSettle();
  }
}

// Needs a full reload and not just a layout, because the row heights come from the delegate.
void TableView::setDelegate(TableViewDelegate* delegate) {
  d_->delegate = delegate;
  d_->loaded = false;
  if (isVisible()) {
    d_->reloadPending = true;
    d_->postSettle();
  }
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(std::string_view identifier) {
  // Outside a pass askingRow is -1, so no row has a claim on a particular cell.
  return d_->queue.dequeue(identifier, d_->askingRow, d_->filling);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  if (cell.table_ != this) return std::nullopt;
  const std::optional<int> row = d_->visible.rowOf(&cell);
  // A cell waiting in the queue belongs to the table but has no row.
  if (!row) return std::nullopt;
  return d_->layout.indexPathOf(*row);
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> cells;
  cells.reserve(d_->visible.size());
  d_->visible.forEach([&](int, TableViewCell* cell) {
    // Rows without a cell are skipped, so this list can be shorter than indexPathsForVisibleRows
    // and the two must not be matched by position.
    if (cell != nullptr) cells.push_back(cell);
  });
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> paths;
  paths.reserve(d_->visible.size());
  d_->visible.forEach(
      [&](int row, const TableViewCell*) { paths.push_back(d_->layout.indexPathOf(row)); });
  return paths;
}

// Done by the time it returns when called from outside; called from within a data source or
// delegate callback, it just leaves the request for later.
void TableView::reloadData() {
  d_->reloadPending = true;
  d_->settle();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  // Screens set the style at every display of a cell: an unchanged style costs nothing.
  if (style == separatorStyle_) return;
  separatorStyle_ = style;
  // The style changes each cell's height by a pixel, so loaded rows are placed again. On a table
  // not yet loaded, a layout pass would load the model too early.
  if (d_->loaded) d_->layoutPending = true;
  d_->viewport->update();
  d_->settle();
}

Point TableView::contentOffset() const { return {0, d_->offsetY}; }

void TableView::setContentOffset(const Point& offset) { d_->scrollTo(offset.y); }

Size TableView::contentSize() const {
  return {static_cast<double>(width()), d_->layout.contentHeight()};
}

QWidget* TableView::viewport() const { return d_->viewport; }

void TableView::setWheelIdleInterval(std::chrono::milliseconds interval) {
  d_->kinetics.setWheelIdleInterval(std::chrono::duration<double>(interval).count());
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
  if (d_ == nullptr || watched != d_->viewport) return View::eventFilter(watched, event);
  return d_->viewportEvent(event);
}

void TableView::keyPressEvent(QKeyEvent* event) {
  double step = 0;
  switch (event->key()) {
    case Qt::Key_Up:
      step = -kLineStep;
      break;
    case Qt::Key_Down:
      step = kLineStep;
      break;
    case Qt::Key_PageUp:
      step = -height();
      // Page keys move by one full height of the view.
      break;
    case Qt::Key_PageDown:
      step = height();
      break;
    default:
      View::keyPressEvent(event);
      return;
  }
  event->accept();
  d_->kinetics.step(step);
}

void TableView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  d_->syncViewport();
  // Another size may bring rows into view or push the offset past its limit, which the layout pass
  // settles. A hidden table without a model waits for showEvent.
  if (d_->loaded) {
    d_->layoutPending = true;
  } else if (isVisible()) {
    d_->reloadPending = true;
  }
  // Needed apart from settle, which returns early when nothing is pending or a callback is
  // running.
  d_->updateIndicator();
  d_->settle();
}

void TableView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  // A loaded table that is shown again keeps its rows and asks for nothing.
  if (!d_->loaded) {
    d_->reloadPending = true;
    d_->settle();
  }
}

void TableView::forgetCell(TableViewCell& cell) {
  if (d_ != nullptr) d_->forget(cell);
}

}  // namespace pellora::platform
