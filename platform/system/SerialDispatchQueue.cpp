#include "SerialDispatchQueue.h"

#include <utility>

#include "ElasticThreadPool.h"

namespace pellora::platform {

SerialDispatchQueue::SerialDispatchQueue(std::string label, std::shared_ptr<ElasticThreadPool> pool)
    : label_(std::move(label)), pool_(std::move(pool)) {}

void SerialDispatchQueue::async(std::function<void()> task) {
  // A refused task is destroyed here, outside the pool's lock, as its captures may submit.
  [[maybe_unused]] const std::function<void()> refused =
      pool_->enqueue(shared_from_this(), std::move(task));
}

}  // namespace pellora::platform
