/*
 * Turns row counts and heights into two ascending arrays, the first row of each section and the
 * top of each row, and answers position questions by binary search in them. reload() fills both
 * and the queries only read them, so answers reflect the heights as of the last reload().
 */
#include "RowLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace pellora::platform {

void RowLayout::reload(int sections, const std::function<int(int section)>& rowsInSection,
                       const std::function<double(const IndexPath&)>& heightOfRow) {
  sections = std::max(0, sections);
  sectionStarts_.resize(static_cast<std::size_t>(sections) + 1);
  sectionStarts_[0] = 0;
  for (int s = 0; s < sections; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const int rows = std::max(0, rowsInSection(s));
    // Compared by subtraction, as the sum itself could overflow int.
    sectionStarts_[i + 1] = rows > INT_MAX - sectionStarts_[i] ? INT_MAX : sectionStarts_[i] + rows;
  }
  offsets_.resize(index(rowCount()) + 1);
  offsets_[0] = 0;
  std::size_t flat = 0;
  for (int s = 0; s < sections; ++s) {
    const auto i = static_cast<std::size_t>(s);
    const int rows = sectionStarts_[i + 1] - sectionStarts_[i];
    for (int r = 0; r < rows; ++r, ++flat) {
      offsets_[flat + 1] = offsets_[flat] + usableHeight(heightOfRow({s, r}));
    }
  }
}

double RowLayout::maxOffset(double viewportHeight) const {
  return std::max(0.0, contentHeight() - viewportHeight);
}

IndexPath RowLayout::indexPathOf(int row) const {
  // The last section that starts at or before the row; empty sections start where the next does.
  const auto it = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end() - 1, row);
  // With sections of 2, 0 and 3 rows the starts are 0, 2, 2, 5: row 2 gives section 2, row 0.
  const auto section = static_cast<std::size_t>(it - sectionStarts_.begin()) - 1;
  return {static_cast<int>(section), row - sectionStarts_[section]};
}

RowRange RowLayout::rowsInView(double offset, double viewportHeight) const {
  if (viewportHeight <= 0 || rowCount() == 0) return {};
  const double bottomEdge = offset + viewportHeight;
  // With three rows of 40, offset 40 and height 40, first is 1 and end is 2: rows that only touch
  // an edge are left out.
  const auto first =
      std::upper_bound(offsets_.begin() + 1, offsets_.end(), offset) - offsets_.begin() - 1;
  const auto end =
      std::lower_bound(offsets_.begin(), offsets_.end() - 1, bottomEdge) - offsets_.begin();
  // Past the end of the content first is rowCount(), and end is raised to it: an empty range.
  return {static_cast<int>(first), static_cast<int>(std::max(first, end))};
}

std::optional<int> RowLayout::rowAt(double y) const {
  const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), y);
  // Above the first row, or at or below the end of the last.
  if (after == offsets_.begin() || after == offsets_.end()) return std::nullopt;
  return static_cast<int>(after - offsets_.begin()) - 1;
}

double RowLayout::usableHeight(double height) const {
  if (!std::isfinite(height) || height < 0) return 0;
  return std::min(height, tallestRow_);
}

}  // namespace pellora::platform
