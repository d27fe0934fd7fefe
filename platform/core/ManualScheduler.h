#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Scheduler.h"

namespace pellora::platform {

/// A scheduler on a clock that moves only when told: for tests of timed behaviour.
class ManualScheduler final : public Scheduler {
 public:
  void sleepForTimeInterval(double seconds) override;
  void performAfterDelay(double seconds, std::function<void()> task) override;

  /// Moves the clock on by seconds, running every call that falls due, in due order (calls due
  /// at the same moment in the order they were scheduled), each at its own moment.
  void advance(double seconds);

  [[nodiscard]] double now() const { return now_; }
  /// Calls scheduled and not yet run.
  [[nodiscard]] std::size_t pendingCount() const { return pending_.size(); }
  /// Total time that sleepForTimeInterval was asked to block.
  [[nodiscard]] double sleptSeconds() const { return slept_; }

 private:
  struct Pending {
    double due;
    std::uint64_t order;
    std::function<void()> task;
  };
  double now_ = 0.0;
  double slept_ = 0.0;
  std::uint64_t nextOrder_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace pellora::platform
