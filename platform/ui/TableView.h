#pragma once
// A table of one column of cells, scrolled vertically, with cells reused by identifier.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "TableViewCell.h"
#include "View.h"
#include "platform/core/Scheduler.h"
#include "platform/table/IndexPath.h"

class QKeyEvent;

namespace pellora::platform {

class TableView;
class TableViewPrivate;

/// UITableViewCellSeparatorStyle.
enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };

/// What a table asks of its data source. The table keeps the data source by pointer and does
/// not own it.
class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView& tableView) {
    (void)tableView;
    return 1;
  }
  virtual int tableViewNumberOfRowsInSection(TableView& tableView, int section) = 0;
  /// A cell for the row: one that dequeueReusableCellWithIdentifier gave, or a new one, which the
  /// table then owns. A null cell leaves the row empty.
  virtual TableViewCell* tableViewCellForRowAtIndexPath(TableView& tableView,
                                                        const IndexPath& indexPath) = 0;
};

/// What a table's delegate hears: row heights, displays, taps and the scrolling of the table.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  /// The row's height in points; a negative or non-finite answer counts as 0.
  virtual double tableViewHeightForRowAtIndexPath(TableView& tableView,
                                                  const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
    return 44.0;
  }
  /// Right before a cell is shown, after it was filled.
  virtual void tableViewWillDisplayCellForRowAtIndexPath(TableView& tableView, TableViewCell& cell,
                                                         const IndexPath& indexPath) {
    (void)tableView;
    (void)cell;
    (void)indexPath;
  }
  /// A tap on a row whose cell accepts user interaction.
  virtual void tableViewDidSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    (void)tableView;
    (void)indexPath;
  }
  virtual void scrollViewDidScroll(TableView& scrollView) { (void)scrollView; }
  virtual void scrollViewWillBeginDragging(TableView& scrollView) { (void)scrollView; }
  /// At every end of a drag: a press, move and release of the mouse or a touch, or a wheel or
  /// trackpad gesture once it has ended or the wheel has been still for a moment.
  virtual void scrollViewDidEndDraggingWillDecelerate(TableView& scrollView, bool decelerate) {
    (void)scrollView;
    (void)decelerate;
  }
};

/// Rows laid out top to bottom from the delegate's heights inside a clipping viewport; only the
/// rows in view have cells. A cell that leaves the view waits in the reuse queue, hidden and kept
/// for as long as the table lives, until dequeueReusableCellWithIdentifier hands it out again.
///
/// Calls into the data source and the delegate may call back into the table: a reloadData or a
/// change of offset made from inside one runs after the table's current pass, never nested in it.
///
/// Presses, drags, wheel gestures and keys scroll the content (see ScrollKinetics); a flick
/// coasts on and a wheel's stillness ends its gesture on the main thread's scheduler: the one
/// given at construction, or else the scheduler of the window the table is in at that moment.
/// A table with neither never coasts, and each step of a plain wheel is a drag of its own.
class TableView : public View {
  Q_OBJECT

 public:
  /// Made so by interface files: times its scrolling on its window's scheduler.
  explicit TableView(QWidget* parent = nullptr);
  /// Times its scrolling on scheduler, which must outlive the table's scrolling.
  explicit TableView(Scheduler& scheduler, QWidget* parent = nullptr);
  ~TableView() override;

  /// Both are asked again at the next reloadData, or when the table is next shown.
  void setDataSource(TableViewDataSource* dataSource);
  void setDelegate(TableViewDelegate* delegate);

  /// A cell with the identifier that the table no longer shows, or nullptr; never one for an
  /// empty identifier. While the table asks for row r, the cell that last showed row r comes
  /// first, so a reload gives every visible row its own cell back.
  [[nodiscard]] TableViewCell* dequeueReusableCellWithIdentifier(std::string_view identifier);
  /// Where the table shows cell now; nothing when it shows it nowhere.
  [[nodiscard]] std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  /// The cells of the rows in view, top to bottom.
  [[nodiscard]] std::vector<TableViewCell*> visibleCells() const;
  /// The rows in view, top to bottom.
  [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleRows() const;
  /// Asks the data source again for the counts, the heights and every visible row's cell, and
  /// keeps the content offset as far as the new content allows.
  void reloadData();

  /// SingleLine draws a 1 px line at the foot of every row (the cell is 1 px shorter than its
  /// row); None draws none.
  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  [[nodiscard]] TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }

  /// The point of the content at the viewport's top-left corner; kept within the content.
  [[nodiscard]] Point contentOffset() const;
  void setContentOffset(const Point& offset);
  /// The viewport's width by the sum of the row heights.
  [[nodiscard]] Size contentSize() const;

  /// The clipping widget that holds the cells; mouse, touch and wheel input arrive on it.
  [[nodiscard]] QWidget* viewport() const;
  /// How long the wheel must be still before a wheel gesture without an end phase counts as
  /// ended (250 ms unless set).
  void setWheelIdleInterval(std::chrono::milliseconds interval);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class TableViewCell;
  friend class TableViewPrivate;

  TableView(Scheduler* scheduler, QWidget* parent);

  // Drops every reference the table holds to cell (it is being destroyed or taken over).
  void forgetCell(TableViewCell& cell);

  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  std::unique_ptr<TableViewPrivate> d_;
};

}  // namespace pellora::platform
