#pragma once
// The queue of the dispatch fakes: it hands each task, with itself, to the fake's sink.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/DispatchQueue.h"

namespace pellora::fakes {

/// The main queue's label in both fakes.
inline constexpr std::string_view kMainQueueLabel = "main";

namespace detail {

/// A queue that hands each task, with itself, to a sink.
class SinkQueue final : public platform::DispatchQueue,
                        public std::enable_shared_from_this<SinkQueue> {
 public:
  using Sink = std::function<void(std::shared_ptr<SinkQueue>, std::function<void()>)>;

  SinkQueue(std::string label, Sink sink) : label_(std::move(label)), sink_(std::move(sink)) {}

  void async(std::function<void()> task) override { sink_(shared_from_this(), std::move(task)); }
  [[nodiscard]] std::string label() const override { return label_; }

 private:
  std::string label_;
  Sink sink_;
};

}  // namespace detail

}  // namespace pellora::fakes
