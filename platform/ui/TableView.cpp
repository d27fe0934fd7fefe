// The table view: rows placed from a running sum of their heights, cells reused by identifier,
// and presses, drags, wheel gestures and keys turned into scrolling and its callbacks.
#include "TableView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWheelEvent>

#include "ScrollIndicator.h"
#include "TableViewCell.h"
#include "platform/table/ReuseQueue.h"
#include "platform/table/RowLayout.h"
#include "platform/table/VisibleRows.h"

namespace pellora::platform {

namespace {

constexpr double kDefaultRowHeight = 44.0;
constexpr double kLineStep = 40.0;            // points per arrow key
constexpr double kWheelNotchStep = 60.0;      // points per wheel notch (an angle delta of 120)
constexpr qint64 kVelocityWindowMs = 100;     // the part of a drag that decides its release speed
constexpr double kMinFlickVelocity = 100.0;   // points/s from which a release coasts on
constexpr double kStopVelocity = 20.0;        // points/s at which coasting stops
constexpr double kDecelerationPerMs = 0.998;  // share of the speed kept after each millisecond
constexpr int kFrameMs = 16;
// Work requested during the follow-up pass is left to the event loop, so a data source that
// reloads at every filling cannot hold the caller forever.
constexpr int kSynchronousRounds = 2;

int toPixels(double points) { return static_cast<int>(std::lround(points)); }

QColor separatorColor() { return QColor(200, 199, 204); }

// Counts the calls out to the data source and the delegate that are running.
class CallOut {
 public:
  explicit CallOut(int& depth) : depth_(depth) { ++depth_; }
  ~CallOut() { --depth_; }
  CallOut(const CallOut&) = delete;
  CallOut& operator=(const CallOut&) = delete;

 private:
  int& depth_;
};

}  // namespace

class TableViewPrivate {
 public:
  explicit TableViewPrivate(TableView& table);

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
  void scrollTo(double y);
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
  void press(QPointF position, quint64 time);
  void move(QPointF position, quint64 time);
  void release(QPointF position, quint64 time);
  void endDrag(double velocity);
  void tap(QPointF position);
  void wheel(QWheelEvent* event);
  void endWheelGesture();
  void keyScroll(double step);
  void addSample(quint64 time, double y);
  double releaseVelocity(quint64 time, double y);
  void startDeceleration(double velocity);
  void stopDeceleration();
  void stepDeceleration();
  void showIndicator(bool wanted);
  void updateIndicator();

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
  RowRange filling;

  int callDepth = 0;
  bool reloadPending = false;
  bool layoutPending = false;
  bool scrollPending = false;
  bool settlePosted = false;

  enum class Gesture { None, Pressed, Dragging, Wheel };
  Gesture gesture = Gesture::None;
  QPointF pressPosition;
  bool pressStoppedMotion = false;
  QPointF dragStartPosition;
  double dragStartOffset = 0;
  struct Sample {
    quint64 time = 0;
    double y = 0;
  };
  std::array<Sample, 16> samples{};
  std::size_t sampleCount = 0;
  std::size_t sampleNext = 0;
  int touchId = -1;
  QTimer wheelIdle;
  QTimer decelerationTimer;
  QElapsedTimer decelerationClock;
  double velocity = 0;
  bool decelerating = false;
  bool indicatorWanted = false;
};

TableViewPrivate::TableViewPrivate(TableView& table) : q(table) {
  viewport = new QWidget(&q);
  viewport->setObjectName(QStringLiteral("viewport"));
  viewport->setAttribute(Qt::WA_AcceptTouchEvents);
  viewport->setGeometry(q.rect());
  indicator = new ScrollIndicator(viewport);

  wheelIdle.setSingleShot(true);
  wheelIdle.setInterval(std::chrono::milliseconds(250));
  QObject::connect(&wheelIdle, &QTimer::timeout, &q, [this] {
    if (gesture == Gesture::Wheel) endWheelGesture();
  });
  decelerationTimer.setInterval(kFrameMs);
  decelerationTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&decelerationTimer, &QTimer::timeout, &q, [this] { stepDeceleration(); });
}

// ---------------------------------------------------------------------------------------------
// Layout

void TableViewPrivate::syncViewport() {
  if (viewport->geometry() != q.rect()) viewport->setGeometry(q.rect());
}

void TableViewPrivate::place(TableViewCell& cell, int row) {
  const int top = toPixels(layout.top(row) - offsetY);
  int height = toPixels(layout.bottom(row) - offsetY) - top;
  if (q.separatorStyle_ == TableViewCellSeparatorStyle::SingleLine && height >= 1) --height;
  const QRect frame(0, top, q.width(), height);
  if (cell.geometry() != frame) cell.setGeometry(frame);
}

// ---------------------------------------------------------------------------------------------
// Passes

void TableViewPrivate::loadModel() {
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
  CallOut pass(callDepth);
  syncViewport();
  loadModel();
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
  for (TableViewCell* cell : justQueued) {
    if (queue.isWaiting(cell)) cell->hide();
  }
  justQueued.clear();
  filling = {};
}

void TableViewPrivate::layoutPass() {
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
  visible.keepOnly(filling, [this](TableViewCell& cell, int row) { enqueue(cell, row, true); });
  visible.forEach([this](int row, TableViewCell* cell) {
    if (cell != nullptr) place(*cell, row);
  });
  while (const auto row = visible.grow(filling)) fill(*row);
  filling = {};
}

TableViewCell* TableViewPrivate::askForCell(int row) {
  if (dataSource == nullptr) return nullptr;
  CallOut call(callDepth);
  askingRow = row;
  TableViewCell* cell = dataSource->tableViewCellForRowAtIndexPath(q, layout.indexPathOf(row));
  askingRow = -1;
  return cell;
}

void TableViewPrivate::fill(int row) {
  TableViewCell* cell = askForCell(row);
  queue.returnLent(cell);
  if (cell == nullptr) return;
  // Only a cell of this table can be in its queue or in another row.
  const bool known = cell->table_ == &q;
  if (!take(*cell)) return;
  if (known) {
    // A cell handed to two rows stays with the later one.
    visible.remove(cell);
    queue.remove(cell);
  }
  visible.setCell(row, cell);
  place(*cell, row);
  if (delegate != nullptr) {
    const QPointer<TableViewCell> alive(cell);
    {
      CallOut call(callDepth);
      delegate->tableViewWillDisplayCellForRowAtIndexPath(q, *cell, layout.indexPathOf(row));
    }
    if (alive == nullptr || visible.cellAt(row) != cell) return;
  }
  cell->show();
}

bool TableViewPrivate::take(TableViewCell& cell) {
  if (cell.table_ != &q) {
    if (cell.table_ != nullptr) cell.table_->forgetCell(cell);
    // A widget that holds the table cannot become one of its cells.
    if (cell.isAncestorOf(&q)) return false;
    cell.table_ = &q;
  }
  if (cell.parentWidget() != viewport) cell.setParent(viewport);
  return true;
}

template <class F>
void TableViewPrivate::notify(F&& call) {
  if (delegate == nullptr) return;
  {
    CallOut out(callDepth);
    std::forward<F>(call)(*delegate);
  }
  settle();
}

void TableViewPrivate::settle() {
  if (callDepth > 0) return;
  for (int round = 0; round < kSynchronousRounds; ++round) {
    if (!reloadPending && !layoutPending && !scrollPending) return;
    if (reloadPending) {
      reloadPending = layoutPending = false;
      reloadPass();
    } else if (layoutPending) {
      layoutPending = false;
      layoutPass();
    }
    updateIndicator();
    viewport->update();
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
  QMetaObject::invokeMethod(
      &q,
      [this] {
        settlePosted = false;
        settle();
      },
      Qt::QueuedConnection);
}

void TableViewPrivate::scrollTo(double y) {
  if (!std::isfinite(y)) return;
  y = loaded ? std::clamp(y, 0.0, maxOffset()) : std::max(0.0, y);
  if (y == offsetY) return;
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
  switch (event->type()) {
    case QEvent::Paint:
      paintSeparators();
      return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      mouse->accept();
      if (touchId < 0) press(mouse->position(), mouse->timestamp());
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (touchId >= 0 || (gesture != Gesture::Pressed && gesture != Gesture::Dragging)) {
        return false;
      }
      mouse->accept();
      // The release went elsewhere (the button came up outside the window, say).
      if (!mouse->buttons().testFlag(Qt::LeftButton)) {
        release(mouse->position(), mouse->timestamp());
      } else {
        move(mouse->position(), mouse->timestamp());
      }
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || touchId >= 0) return false;
      mouse->accept();
      release(mouse->position(), mouse->timestamp());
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
    const int bottom = toPixels(layout.bottom(row) - offsetY);
    if (bottom - top < 1) return;
    painter.fillRect(QRect(0, bottom - 1, viewport->width(), 1), color);
  });
}

void TableViewPrivate::touch(QTouchEvent* event) {
  event->accept();
  const auto time = static_cast<quint64>(event->timestamp());
  if (event->type() == QEvent::TouchCancel) {
    touchId = -1;
    if (gesture == Gesture::Dragging) {
      endDrag(0);
    } else if (gesture == Gesture::Pressed) {
      gesture = Gesture::None;
    }
    return;
  }
  const QList<QEventPoint>& points = event->points();
  if (event->type() == QEvent::TouchBegin) {
    if (points.isEmpty()) return;
    touchId = points.front().id();
    press(points.front().position(), time);
    return;
  }
  // Only the finger that began the touch moves the content.
  const auto point = std::find_if(points.begin(), points.end(),
                                  [this](const QEventPoint& p) { return p.id() == touchId; });
  if (touchId < 0 || point == points.end()) return;
  if (event->type() == QEvent::TouchEnd || point->state() == QEventPoint::Released) {
    touchId = -1;
    release(point->position(), time);
  } else {
    move(point->position(), time);
  }
}

void TableViewPrivate::press(QPointF position, quint64 time) {
  // A gesture whose end never arrived ends here, so every begin has its end.
  if (gesture == Gesture::Wheel) {
    endWheelGesture();
  } else if (gesture == Gesture::Dragging) {
    endDrag(0);
  }
  // A press that stops the coasting content is not a tap.
  pressStoppedMotion = decelerating;
  stopDeceleration();
  gesture = Gesture::Pressed;
  pressPosition = position;
  sampleCount = 0;
  addSample(time, position.y());
}

void TableViewPrivate::move(QPointF position, quint64 time) {
  if (gesture == Gesture::Pressed) {
    if ((position - pressPosition).manhattanLength() < QApplication::startDragDistance()) return;
    gesture = Gesture::Dragging;
    showIndicator(true);
    notify([this](TableViewDelegate& d) { d.scrollViewWillBeginDragging(q); });
    dragStartPosition = position;
    dragStartOffset = offsetY;
  }
  if (gesture != Gesture::Dragging) return;
  addSample(time, position.y());
  scrollTo(dragStartOffset + (dragStartPosition.y() - position.y()));
}

void TableViewPrivate::release(QPointF position, quint64 time) {
  if (gesture == Gesture::Pressed) {
    gesture = Gesture::None;
    if (!pressStoppedMotion) tap(pressPosition);
    return;
  }
  if (gesture != Gesture::Dragging) return;
  endDrag(releaseVelocity(time, position.y()));
}

void TableViewPrivate::endDrag(double speed) {
  gesture = Gesture::None;
  const bool canMove = speed > 0 ? offsetY < maxOffset() : offsetY > 0;
  const bool decelerate = std::abs(speed) >= kMinFlickVelocity && canMove;
  notify([this, decelerate](TableViewDelegate& d) {
    d.scrollViewDidEndDraggingWillDecelerate(q, decelerate);
  });
  if (decelerate && gesture == Gesture::None) {
    startDeceleration(speed);
  } else {
    showIndicator(false);
  }
}

void TableViewPrivate::tap(QPointF position) {
  const std::optional<int> row = layout.rowAt(position.y() + offsetY);
  if (!row) return;
  const TableViewCell* cell = visible.cellAt(*row);
  if (cell == nullptr || !cell->isUserInteractionEnabled()) return;
  const IndexPath indexPath = layout.indexPathOf(*row);
  notify([this, indexPath](TableViewDelegate& d) {
    d.tableViewDidSelectRowAtIndexPath(q, indexPath);
  });
}

void TableViewPrivate::wheel(QWheelEvent* event) {
  event->accept();
  if (gesture == Gesture::Pressed || gesture == Gesture::Dragging) return;
  const double delta = !event->pixelDelta().isNull()
                           ? static_cast<double>(event->pixelDelta().y())
                           : event->angleDelta().y() / 120.0 * kWheelNotchStep;
  switch (event->phase()) {
    case Qt::ScrollMomentum:
      // The system's coasting after the fingers left: scrolling, not dragging.
      scrollTo(offsetY - delta);
      return;
    case Qt::ScrollEnd:
      scrollTo(offsetY - delta);
      if (gesture == Gesture::Wheel) endWheelGesture();
      return;
    case Qt::NoScrollPhase:
    case Qt::ScrollBegin:
    case Qt::ScrollUpdate:
      break;
  }
  if (gesture != Gesture::Wheel) {
    stopDeceleration();
    gesture = Gesture::Wheel;
    showIndicator(true);
    notify([this](TableViewDelegate& d) { d.scrollViewWillBeginDragging(q); });
  }
  // A plain wheel never says it has stopped: its stillness does.
  wheelIdle.start();
  scrollTo(offsetY - delta);
}

void TableViewPrivate::endWheelGesture() {
  wheelIdle.stop();
  gesture = Gesture::None;
  showIndicator(false);
  notify([this](TableViewDelegate& d) { d.scrollViewDidEndDraggingWillDecelerate(q, false); });
}

void TableViewPrivate::keyScroll(double step) {
  if (gesture == Gesture::Pressed || gesture == Gesture::Dragging) return;
  if (gesture == Gesture::Wheel) endWheelGesture();
  stopDeceleration();
  notify([this](TableViewDelegate& d) { d.scrollViewWillBeginDragging(q); });
  scrollTo(offsetY + step);
  notify([this](TableViewDelegate& d) { d.scrollViewDidEndDraggingWillDecelerate(q, false); });
}

void TableViewPrivate::addSample(quint64 time, double y) {
  samples[sampleNext] = {time, y};
  sampleNext = (sampleNext + 1) % samples.size();
  sampleCount = std::min(sampleCount + 1, samples.size());
}

double TableViewPrivate::releaseVelocity(quint64 time, double y) {
  addSample(time, y);
  const std::size_t n = samples.size();
  const Sample& newest = samples[(sampleNext + n - 1) % n];
  const Sample* oldest = &newest;
  for (std::size_t i = 1; i < sampleCount; ++i) {
    const Sample& sample = samples[(sampleNext + n - 1 - i) % n];
    if (sample.time > newest.time ||
        newest.time - sample.time > static_cast<quint64>(kVelocityWindowMs)) {
      break;
    }
    oldest = &sample;
  }
  const auto elapsed = static_cast<double>(newest.time - oldest->time);
  if (elapsed <= 0) return 0;
  // A finger moving up moves the content offset down the content: a positive speed.
  return (oldest->y - newest.y) / elapsed * 1000.0;
}

void TableViewPrivate::startDeceleration(double speed) {
  velocity = speed;
  decelerating = true;
  decelerationClock.start();
  decelerationTimer.start();
  showIndicator(true);
}

void TableViewPrivate::stopDeceleration() {
  if (!decelerating) return;
  decelerating = false;
  decelerationTimer.stop();
  showIndicator(false);
}

void TableViewPrivate::stepDeceleration() {
  const qint64 ms = decelerationClock.restart();
  if (ms <= 0) return;
  velocity *= std::pow(kDecelerationPerMs, static_cast<double>(ms));
  const double target = offsetY + velocity * static_cast<double>(ms) / 1000.0;
  const double reached = std::clamp(target, 0.0, maxOffset());
  if (std::abs(velocity) < kStopVelocity || reached != target) stopDeceleration();
  scrollTo(reached);
}

void TableViewPrivate::showIndicator(bool wanted) {
  indicatorWanted = wanted;
  updateIndicator();
}

void TableViewPrivate::updateIndicator() {
  indicator->track(q.size(), layout.contentHeight(), offsetY, indicatorWanted);
}

// ---------------------------------------------------------------------------------------------
// TableView

TableView::TableView(QWidget* parent)
    : View(parent), d_(std::make_unique<TableViewPrivate>(*this)) {
  setFocusPolicy(Qt::StrongFocus);
  d_->viewport->installEventFilter(this);
}

TableView::~TableView() {
  // The widget tree deletes the cells after this body has run: they must not call back.
  d_->releaseAllCells();
  d_->viewport->removeEventFilter(this);
  d_.reset();
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
  d_->dataSource = dataSource;
  d_->loaded = false;
  if (isVisible()) {
    d_->reloadPending = true;
    d_->postSettle();
  }
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  d_->delegate = delegate;
  d_->loaded = false;
  if (isVisible()) {
    d_->reloadPending = true;
    d_->postSettle();
  }
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(std::string_view identifier) {
  return d_->queue.dequeue(identifier, d_->askingRow, d_->filling);
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  if (cell.table_ != this) return std::nullopt;
  const std::optional<int> row = d_->visible.rowOf(&cell);
  if (!row) return std::nullopt;
  return d_->layout.indexPathOf(*row);
}

std::vector<TableViewCell*> TableView::visibleCells() const {
  std::vector<TableViewCell*> cells;
  cells.reserve(d_->visible.size());
  d_->visible.forEach([&](int, TableViewCell* cell) {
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

void TableView::reloadData() {
  d_->reloadPending = true;
  d_->settle();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  // Screens set the style at every display of a cell: an unchanged style costs nothing.
  if (style == separatorStyle_) return;
  separatorStyle_ = style;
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
  d_->wheelIdle.setInterval(interval);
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
      break;
    case Qt::Key_PageDown:
      step = height();
      break;
    default:
      View::keyPressEvent(event);
      return;
  }
  event->accept();
  d_->keyScroll(step);
}

void TableView::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  d_->syncViewport();
  if (d_->loaded) {
    d_->layoutPending = true;
  } else if (isVisible()) {
    d_->reloadPending = true;
  }
  d_->updateIndicator();
  d_->settle();
}

void TableView::showEvent(QShowEvent* event) {
  View::showEvent(event);
  if (!d_->loaded) {
    d_->reloadPending = true;
    d_->settle();
  }
}

void TableView::forgetCell(TableViewCell& cell) {
  if (d_ != nullptr) d_->forget(cell);
}

}  // namespace pellora::platform
