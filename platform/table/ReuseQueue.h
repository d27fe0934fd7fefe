#pragma once
// Cells that no row shows, waiting by identifier to be handed out again.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "RowRange.h"

namespace pellora::platform {

/// The cells a table keeps but shows nowhere. A cell waits here with the row it showed last; one
/// with an identifier (Cell::reuseIdentifier(), read when asked) can be handed out, one without
/// is only kept. A cell handed out is lent until the row being filled has taken its cell: the
/// cells lent that it did not take wait again. The cells are not owned.
template <class Cell>
class ReuseQueue {
 public:
  /// cell waits from now on, with the row it showed last (-1 for none).
  void enqueue(Cell& cell, int lastRow) {
    (cell.reuseIdentifier().empty() ? retired_ : waiting_).push_back({&cell, lastRow});
  }

  /// A waiting cell with the identifier, now lent, or null; never one for an empty identifier.
  /// While row asking is being filled (-1: none), the cell that showed that row last comes
  /// first, then one whose last row is not in filling (the rows about to be filled), so that
  /// a reload hands every row its own cell back; otherwise the newest.
  Cell* dequeue(std::string_view identifier, int asking = -1, RowRange filling = {}) {
    if (identifier.empty()) return nullptr;
    std::size_t best = waiting_.size();
    int bestScore = -1;
    for (std::size_t i = waiting_.size(); i-- > 0;) {
      const Entry& entry = waiting_[i];
      if (entry.cell->reuseIdentifier() != identifier) continue;
      int score = 0;
      if (asking >= 0 && entry.lastRow == asking) {
        score = 2;
      } else if (asking >= 0 && !filling.contains(entry.lastRow)) {
        score = 1;
      }
      if (score > bestScore) {
        best = i;
        bestScore = score;
        if (score == 2) break;
      }
    }
    if (best == waiting_.size()) return nullptr;
    const Entry entry = waiting_[best];
    waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(best));
    lent_.push_back(entry);
    return entry.cell;
  }

  /// The row being filled has taken taken (or nothing, null): every other lent cell waits
  /// again, after the cells waiting now.
  void returnLent(const Cell* taken) {
    for (const Entry& entry : lent_) {
      if (entry.cell == taken) continue;
      (entry.cell->reuseIdentifier().empty() ? retired_ : waiting_).push_back(entry);
    }
    lent_.clear();
  }

  /// Whether cell waits here (lent cells do not).
  [[nodiscard]] bool isWaiting(const Cell* cell) const {
    return find(waiting_, cell) != waiting_.end() || find(retired_, cell) != retired_.end();
  }
  /// Takes cell out of the queue, waiting or lent; whether it was there.
  bool remove(const Cell* cell) { return erase(waiting_, cell) || erase(retired_, cell); }
  /// Also forgets a lent cell.
  void forget(const Cell* cell) {
    if (!remove(cell)) erase(lent_, cell);
  }

  /// Calls f(cell) for every cell here, waiting or lent.
  template <class F>
  void forEach(F&& f) const {
    for (const auto* list : {&waiting_, &retired_, &lent_}) {
      for (const Entry& entry : *list) f(*entry.cell);
    }
  }

 private:
  struct Entry {
    Cell* cell;
    int lastRow;
  };
  using Entries = std::vector<Entry>;

  static typename Entries::const_iterator find(const Entries& list, const Cell* cell) {
    return std::find_if(list.begin(), list.end(),
                        [cell](const Entry& entry) { return entry.cell == cell; });
  }
  static bool erase(Entries& list, const Cell* cell) {
    const auto it = find(list, cell);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  }

  Entries waiting_;
  Entries retired_;
  Entries lent_;
};

}  // namespace pellora::platform
