#pragma once
// Dispatch for tests that runs every task at once on the submitting thread and records the labels
// of the queues made.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/SinkQueue.h"
#include "platform/core/DispatchQueue.h"

namespace pellora::fakes {

class InlineDispatch final : public platform::Dispatch {
 public:
  std::shared_ptr<platform::DispatchQueue> createSerialQueue(std::string_view label) override {
    labels_.emplace_back(label);
    return std::make_shared<detail::SinkQueue>(std::string(label), &runNow);
  }
  platform::DispatchQueue& mainQueue() override { return *main_; }

  /// Labels of the serial queues made, in order.
  [[nodiscard]] const std::vector<std::string>& labels() const { return labels_; }

 private:
  static void runNow(const std::shared_ptr<detail::SinkQueue>&, const std::function<void()>& task) {
    task();
  }

  std::vector<std::string> labels_;
  std::shared_ptr<detail::SinkQueue> main_ =
      std::make_shared<detail::SinkQueue>(std::string(kMainQueueLabel), &runNow);
};

}  // namespace pellora::fakes
