#pragma once
// Dispatch for tests that keeps every task until the test runs them with runAll(), and records
// the labels of the queues made.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/SinkQueue.h"
#include "platform/core/DispatchQueue.h"

namespace pellora::fakes {

class ManualDispatch final : public platform::Dispatch {
 public:
  std::shared_ptr<platform::DispatchQueue> createSerialQueue(std::string_view label) override {
    {
      const std::lock_guard lock(state_->mutex);
      state_->labels.emplace_back(label);
    }
    return std::make_shared<detail::SinkQueue>(std::string(label), sinkInto(state_));
  }
  platform::DispatchQueue& mainQueue() override { return *main_; }

  /// Runs the waiting tasks in the order submitted, across all queues, including those that the
  /// tasks submit, until none waits. Gives how many ran.
  std::size_t runAll() {
    std::size_t ran = 0;
    while (true) {
      Task next;
      {
        const std::lock_guard lock(state_->mutex);
        if (state_->tasks.empty()) return ran;
        next = std::move(state_->tasks.front());
        state_->tasks.pop_front();
      }
      next.task();
      ++ran;
    }
  }

  [[nodiscard]] std::size_t pendingCount() const {
    const std::lock_guard lock(state_->mutex);
    return state_->tasks.size();
  }
  /// The queue label of each waiting task, in order.
  [[nodiscard]] std::vector<std::string> pendingLabels() const {
    const std::lock_guard lock(state_->mutex);
    std::vector<std::string> labels;
    for (const Task& task : state_->tasks) labels.push_back(task.queue->label());
    return labels;
  }
  /// Labels of the serial queues made, in order.
  [[nodiscard]] std::vector<std::string> labels() const {
    const std::lock_guard lock(state_->mutex);
    return state_->labels;
  }

 private:
  struct Task {
    std::shared_ptr<detail::SinkQueue> queue;  // a waiting task keeps its queue alive
    std::function<void()> task;
  };
  struct State {
    mutable std::mutex mutex;
    std::deque<Task> tasks;
    std::vector<std::string> labels;
  };

  static detail::SinkQueue::Sink sinkInto(const std::shared_ptr<State>& state) {
    return [weak = std::weak_ptr<State>(state)](std::shared_ptr<detail::SinkQueue> queue,
                                                std::function<void()> task) {
      if (const auto held = weak.lock()) {
        const std::lock_guard lock(held->mutex);
        held->tasks.push_back({std::move(queue), std::move(task)});
      }
    };
  }

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::shared_ptr<detail::SinkQueue> main_ =
      std::make_shared<detail::SinkQueue>(std::string(kMainQueueLabel), sinkInto(state_));
};

}  // namespace pellora::fakes
