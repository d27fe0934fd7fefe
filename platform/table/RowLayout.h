#pragma once
// Where the rows of a table lie: a running sum of their heights, top to bottom, over sections.

#include <functional>
#include <optional>
#include <vector>

#include "IndexPath.h"
#include "RowRange.h"

namespace pellora::platform {

/// The rows of a table laid out top to bottom in content coordinates, row r spanning
/// top(r) to bottom(r). Rows are counted across sections ("flat" rows); indexPathOf turns one
/// back into its section and row.
class RowLayout {
 public:
  /// tallestRow: the height a row is cut down to (the tallest a cell can be drawn).
  explicit RowLayout(double tallestRow) : tallestRow_(tallestRow) {}

  /// Lays out sections anew. Asks rowsInSection for every section first, in order, then
  /// heightOfRow for every row, in order. A negative row count counts as 0, and a count that
  /// would take the total past the largest int as what is left up to it; a negative or
  /// non-finite height counts as 0.
  void reload(int sections, const std::function<int(int section)>& rowsInSection,
              const std::function<double(const IndexPath&)>& heightOfRow);

  [[nodiscard]] int rowCount() const { return sectionStarts_.back(); }
  /// The sum of the row heights.
  [[nodiscard]] double contentHeight() const { return offsets_.back(); }
  /// How far the content can be scrolled in a viewport of that height: 0 when it fits.
  [[nodiscard]] double maxOffset(double viewportHeight) const;
  [[nodiscard]] double top(int row) const { return offsets_[index(row)]; }
  [[nodiscard]] double bottom(int row) const { return offsets_[index(row) + 1]; }
  /// row must be in [0, rowCount()). An empty section holds no row: the row belongs to the
  /// next section that has rows.
  [[nodiscard]] IndexPath indexPathOf(int row) const;
  /// The rows that show in a viewport of that height whose top is at offset: from the first
  /// row that ends below the top to the last that starts above the bottom. Rows of no height
  /// between them count as shown. Empty for no rows or no height.
  [[nodiscard]] RowRange rowsInView(double offset, double viewportHeight) const;
  /// The row under content point y, if any: each row holds its top and not its bottom.
  [[nodiscard]] std::optional<int> rowAt(double y) const;

 private:
  static std::size_t index(int row) { return static_cast<std::size_t>(row); }
  [[nodiscard]] double usableHeight(double height) const;

  double tallestRow_;
  // Section s starts at row sectionStarts_[s]; the last entry is the row count.
  std::vector<int> sectionStarts_{0};
  // Row r spans offsets_[r] to offsets_[r + 1].
  std::vector<double> offsets_{0.0};
};

}  // namespace pellora::platform
