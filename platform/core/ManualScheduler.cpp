#include "ManualScheduler.h"

#include <algorithm>
#include <utility>

namespace pellora::platform {

void ManualScheduler::sleepForTimeInterval(double seconds) {
  if (seconds > 0) slept_ += seconds;
}

void ManualScheduler::performAfterDelay(double seconds, std::function<void()> task) {
  // A negative or NaN delay means as soon as possible, as the run loop treats it.
  const double delay = seconds > 0 ? seconds : 0.0;
  pending_.push_back(Pending{now_ + delay, nextOrder_++, std::move(task)});
}

void ManualScheduler::advance(double seconds) {
  // Advances that add up to a due time in decimal (ten of 0.1 s to reach 1 s) may fall short of
  // it in binary by a rounding; a call that close to the end counts as due.
  constexpr double kRounding = 1e-9;
  const double end = now_ + (seconds > 0 ? seconds : 0.0);
  for (;;) {
    // Looked up afresh each round: a task may schedule others that fall due before end.
    const auto next =
        std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
          return a.due < b.due || (a.due == b.due && a.order < b.order);
        });
    if (next == pending_.end() || next->due > end + kRounding) break;
    now_ = std::max(now_, next->due);
    std::function<void()> task = std::move(next->task);
    pending_.erase(next);
    if (task) task();
  }
  now_ = std::max(now_, end);
}

}  // namespace pellora::platform
