#pragma once
// Serial dispatch queues on an elastic pool of threads, and the main queue on the GUI thread.

#include <memory>
#include <string_view>

#include "ElasticThreadPool.h"
#include "MainDispatchQueue.h"
#include "platform/core/DispatchQueue.h"

namespace pellora::platform {

/// One for the process, made and shut down on the GUI thread (its main queue runs there).
class ThreadDispatch final : public Dispatch {
 public:
  explicit ThreadDispatch(ThreadPoolLimits limits = {});
  /// Shuts down.
  ~ThreadDispatch() override;
  ThreadDispatch(const ThreadDispatch&) = delete;
  ThreadDispatch& operator=(const ThreadDispatch&) = delete;

  /// A new serial queue, named label; its tasks run off the main thread, on a worker thread
  /// named with the label's first 15 bytes. A task that throws is logged and the queue goes on.
  [[nodiscard]] std::shared_ptr<DispatchQueue> createSerialQueue(std::string_view label) override;
  [[nodiscard]] DispatchQueue& mainQueue() override { return mainQueue_; }

  /// Stops taking tasks, lets the running ones end and joins the workers; tasks that never ran
  /// (on the serial queues and the main queue, hand-backs of the last tasks included) are
  /// destroyed on the calling thread without running. Call on the GUI thread, not from a task.
  /// Later calls do nothing.
  void shutdown();

  /// Worker threads alive now (for tests and diagnostics).
  [[nodiscard]] std::size_t threadCount() const { return pool_->threadCount(); }

 private:
  std::shared_ptr<ElasticThreadPool> pool_;
  MainDispatchQueue mainQueue_;
};

}  // namespace pellora::platform
