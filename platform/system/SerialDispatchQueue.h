#pragma once
// A serial dispatch queue whose tasks run on the threads of an ElasticThreadPool.

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/DispatchQueue.h"

namespace pellora::platform {

class ElasticThreadPool;

class SerialDispatchQueue final : public DispatchQueue,
                                  public std::enable_shared_from_this<SerialDispatchQueue> {
 public:
  SerialDispatchQueue(std::string label, std::shared_ptr<ElasticThreadPool> pool);

  /// Queues task behind the earlier ones; the queue stays alive while it holds tasks. After the
  /// pool's shutdown the task is destroyed at once without running.
  void async(std::function<void()> task) override;
  [[nodiscard]] std::string label() const override { return label_; }

 private:
  friend class ElasticThreadPool;

  const std::string label_;
  const std::shared_ptr<ElasticThreadPool> pool_;
  // Guarded by the pool's mutex.
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;  // waiting in the pool's ready list or running on a worker
};

}  // namespace pellora::platform
