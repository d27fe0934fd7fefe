#pragma once
// The worker threads behind the serial dispatch queues.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pellora::platform {

class SerialDispatchQueue;

/// How far the pool grows and how soon an idle worker leaves.
struct ThreadPoolLimits {
  std::size_t maxThreads = 64;
  std::chrono::milliseconds idleTimeout{5000};
};

/// Runs the tasks of serial queues on worker threads: one task of a queue at a time, in order,
/// while different queues run in parallel. A thread is started whenever a queue has work and no
/// idle thread is left to take it, up to the limit, since tasks may block for long (a download
/// waits on the network); a thread idle for the time-out leaves. Workers take the queues with
/// work in turn, one task per turn, and carry the queue's label as their thread name.
class ElasticThreadPool {
 public:
  explicit ElasticThreadPool(ThreadPoolLimits limits);
  ~ElasticThreadPool();
  ElasticThreadPool(const ElasticThreadPool&) = delete;
  ElasticThreadPool& operator=(const ElasticThreadPool&) = delete;

  /// Adds task to queue's tasks. After shutdown the task is handed back (to be destroyed by
  /// the caller without running); otherwise nothing is returned.
  [[nodiscard]] std::function<void()> enqueue(const std::shared_ptr<SerialDispatchQueue>& queue,
                                              std::function<void()> task);

  /// Takes no more tasks, lets running tasks end, joins every worker and then destroys the
  /// tasks that never ran on the calling thread. Not to be called from a task.
  void shutdown();

  /// Worker threads alive now (for tests and diagnostics).
  [[nodiscard]] std::size_t threadCount() const;

 private:
  void work();
  void startThreadLocked();

  const ThreadPoolLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::deque<std::shared_ptr<SerialDispatchQueue>> ready_;  // queues with work, not running
  std::map<std::thread::id, std::thread> threads_;
  std::vector<std::thread> retired_;            // threads that left on their own, to be joined
  std::vector<std::function<void()>> dropped_;  // tasks taken back at shutdown
  std::size_t idle_ = 0;                        // threads waiting for work
  bool stopping_ = false;
};

}  // namespace pellora::platform
