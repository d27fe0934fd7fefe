#pragma once
// A table of one column of cells, scrolled vertically, with cells reused by identifier.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "View.h"

namespace pellora::platform {

class TableView;
class TableViewCell;

struct IndexPath {
  int section = 0;
  int row = 0;
  friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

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
  /// table then owns.
  virtual TableViewCell* tableViewCellForRowAtIndexPath(TableView& tableView,
                                                        const IndexPath& indexPath) = 0;
};

/// What a table's delegate hears: row heights, displays, taps and the scrolling of the table.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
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

class TableView : public View {
  Q_OBJECT

 public:
  explicit TableView(QWidget* parent = nullptr);
  ~TableView() override;

  void setDataSource(TableViewDataSource* dataSource);
  void setDelegate(TableViewDelegate* delegate);

  /// A cell with the identifier that the table no longer shows, or nullptr.
  [[nodiscard]] TableViewCell* dequeueReusableCellWithIdentifier(std::string_view identifier);
  /// Where the table shows cell now; nothing when it shows it nowhere.
  [[nodiscard]] std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
  [[nodiscard]] std::vector<TableViewCell*> visibleCells() const;
  [[nodiscard]] std::vector<IndexPath> indexPathsForVisibleRows() const;
  /// Asks the data source again for the counts, the heights and every visible row's cell.
  void reloadData();

  void setSeparatorStyle(TableViewCellSeparatorStyle style);
  [[nodiscard]] TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }

  [[nodiscard]] Point contentOffset() const;
  void setContentOffset(const Point& offset);
  [[nodiscard]] Size contentSize() const;

 private:
  TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
  // The rest is the implementation's.
};

class TableViewCell : public View {
  Q_OBJECT
  /// Set from interface files.
  Q_PROPERTY(QString reuseIdentifier READ reuseIdentifierText WRITE setReuseIdentifierText)

 public:
  explicit TableViewCell(QWidget* parent = nullptr);
  ~TableViewCell() override;

  [[nodiscard]] const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }

  /// Drawn behind the cell's content, in place of the one before; the cell owns it.
  void setBackgroundView(View* view);
  [[nodiscard]] View* backgroundView() const;

 private:
  QString reuseIdentifierText() const;
  void setReuseIdentifierText(const QString& text);
  std::string reuseIdentifier_;
};

}  // namespace pellora::platform
