#pragma once

#include <functional>

namespace pellora::platform {

/// Time for the main thread: a blocking pause and delayed one-shot calls on the main run loop.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  /// Blocks the calling thread for seconds.
  virtual void sleepForTimeInterval(double seconds) = 0;
  /// Calls task once on the main thread, seconds from now. The task holds what it captures
  /// until it has run.
  virtual void performAfterDelay(double seconds, std::function<void()> task) = 0;
};

}  // namespace pellora::platform
