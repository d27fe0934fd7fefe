#pragma once

namespace pellora::platform {

/// Rows first up to, not including, end, counted across the sections of a table.
struct RowRange {
  int first = 0;
  int end = 0;
  [[nodiscard]] bool empty() const { return end <= first; }
  [[nodiscard]] bool contains(int row) const { return row >= first && row < end; }
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

}  // namespace pellora::platform
