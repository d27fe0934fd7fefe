#pragma once
// A 1 ms timer on the main thread whose gaps show how long the main thread was held up.

#include <chrono>
#include <vector>

#include <QTimer>

namespace pellora::bench {

/// Between start and stop, notes the time between consecutive timeouts of a precise 1 ms
/// timer. A gap well over 1 ms is a stretch in which the main thread ran something else.
class Heartbeat {
 public:
  Heartbeat();

  void start();
  void stop();
  /// Milliseconds between consecutive beats.
  [[nodiscard]] const std::vector<double>& gaps() const { return gaps_; }

 private:
  using Clock = std::chrono::steady_clock;
  QTimer timer_;
  Clock::time_point last_;
  bool beating_ = false;
  std::vector<double> gaps_;
};

}  // namespace pellora::bench
