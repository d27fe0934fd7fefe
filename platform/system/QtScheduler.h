#pragma once
// Time on the Qt event loop: blocking pauses and delayed one-shot calls on the GUI thread.

#include <functional>
#include <memory>

#include "platform/core/Scheduler.h"

class QObject;

namespace pellora::platform {

/// To be made on the GUI thread; its delayed calls run there.
class QtScheduler final : public Scheduler {
 public:
  QtScheduler();
  /// Calls not yet due are dropped (destroyed without running).
  ~QtScheduler() override;
  QtScheduler(const QtScheduler&) = delete;
  QtScheduler& operator=(const QtScheduler&) = delete;

  /// Blocks the calling thread; a negative or not-a-number time returns at once.
  void sleepForTimeInterval(double seconds) override;
  /// A one-shot timer on the GUI thread, asked for from any thread; the timer holds task until
  /// it has run. A negative or not-a-number delay runs the task on the next turn of the loop.
  void performAfterDelay(double seconds, std::function<void()> task) override;

 private:
  static void startTimer(QObject* context, int milliseconds, std::function<void()> task);

  std::unique_ptr<QObject> context_;
};

}  // namespace pellora::platform
