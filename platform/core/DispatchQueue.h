#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pellora::platform {

/// A queue of tasks that run one at a time, in the order submitted.
class DispatchQueue {
 public:
  virtual ~DispatchQueue() = default;
  /// Submits task and returns at once. A submitted task keeps its queue alive until it has run.
  virtual void async(std::function<void()> task) = 0;
  [[nodiscard]] virtual std::string label() const = 0;
};

/// Makes serial queues and gives the main queue, whose tasks run on the main thread.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  /// A new serial queue whose tasks run off the main thread.
  [[nodiscard]] virtual std::shared_ptr<DispatchQueue> createSerialQueue(
      std::string_view label) = 0;
  [[nodiscard]] virtual DispatchQueue& mainQueue() = 0;
};

}  // namespace pellora::platform
