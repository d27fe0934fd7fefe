#pragma once
// The rows a table shows now, each with its cell or none.

#include <cstddef>
#include <deque>
#include <optional>

#include "RowRange.h"

namespace pellora::platform {

/// A run of consecutive rows, each holding a cell or nothing (a row left empty, or whose cell
/// went away). The cells are not owned. Moving the run to other rows tells which cells leave,
/// and hands out the rows that come in one at a time, nearest the rows kept first.
template <class Cell>
class VisibleRows {
 public:
  [[nodiscard]] RowRange range() const { return {first_, first_ + static_cast<int>(rows_.size())}; }
  [[nodiscard]] bool empty() const { return rows_.empty(); }
  [[nodiscard]] std::size_t size() const { return rows_.size(); }

  /// The cell of row, or null when the row has none or is not in the run.
  [[nodiscard]] Cell* cellAt(int row) const {
    return range().contains(row) ? rows_[index(row)] : nullptr;
  }
  /// Gives row (in the run) its cell; the cell it had before is forgotten, not told.
  void setCell(int row, Cell* cell) {
    if (range().contains(row)) rows_[index(row)] = cell;
  }
  /// The row that holds cell, if any.
  [[nodiscard]] std::optional<int> rowOf(const Cell* cell) const {
    if (cell == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i] == cell) return first_ + static_cast<int>(i);
    }
    return std::nullopt;
  }
  /// Empties the row that holds cell; whether one did.
  bool remove(const Cell* cell) {
    const std::optional<int> row = rowOf(cell);
    if (!row) return false;
    rows_[index(*row)] = nullptr;
    return true;
  }

  /// Calls f(row, cell) for every row of the run, top to bottom; cell may be null.
  template <class F>
  void forEach(F&& f) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) f(first_ + static_cast<int>(i), rows_[i]);
  }

  /// Lets every cell go, top to bottom (leave(cell, row) for each), and leaves an empty run
  /// that grows from row first.
  template <class F>
  void clear(int first, F&& leave) {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i] != nullptr) leave(*rows_[i], first_ + static_cast<int>(i));
    }
    rows_.clear();
    first_ = first;
  }

  /// Keeps only the rows that are also in target. The cells of the rows dropped leave through
  /// leave(cell, row): all of them top to bottom when no row is kept; otherwise those above target
  /// top to bottom, then those below it bottom to top. Then grow() fills in the rest of target.
  template <class F>
  void keepOnly(RowRange target, F&& leave) {
    const RowRange now = range();
    if (rows_.empty() || target.end <= now.first || target.first >= now.end) {
      clear(target.first, leave);
      return;
    }
    while (first_ < target.first) {
      if (Cell* cell = rows_.front()) leave(*cell, first_);
      rows_.pop_front();
      ++first_;
    }
    while (range().end > target.end) {
      if (Cell* cell = rows_.back()) leave(*cell, range().end - 1);
      rows_.pop_back();
    }
  }

  /// Adds the next row of target that the run lacks, without a cell, and gives it: first the
  /// rows above the run, upwards, then those below it, downwards. Nothing once the run covers
  /// target (or for rows of target that are not next to the run).
  std::optional<int> grow(RowRange target) {
    if (first_ > target.first && first_ <= target.end) {
      rows_.push_front(nullptr);
      return --first_;
    }
    const int end = range().end;
    if (end < target.end && end >= target.first) {
      rows_.push_back(nullptr);
      return end;
    }
    return std::nullopt;
  }

 private:
  [[nodiscard]] std::size_t index(int row) const { return static_cast<std::size_t>(row - first_); }

  int first_ = 0;
  std::deque<Cell*> rows_;
};

}  // namespace pellora::platform
