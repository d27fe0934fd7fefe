#pragma once
// The delegate channels of one URL-loading system that have not delivered their end yet.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pellora::platform {

class DelegateChannel;

/// Holds every channel from its making until its end has been delivered or it was closed. The
/// queued calls that deliver a channel's events hold it only weakly: Qt destroys calls that were
/// never delivered inside its own event cleanup, under its event-queue lock, where a channel
/// could not let its receiver go. Thread-safe.
class OpenChannels {
 public:
  void add(std::shared_ptr<DelegateChannel> channel);
  /// Takes the channel out and gives it to the caller, so that it goes where the caller is.
  [[nodiscard]] std::shared_ptr<DelegateChannel> remove(const DelegateChannel* channel);
  /// Takes out every channel whose callbacks go to the calling thread.
  [[nodiscard]] std::vector<std::shared_ptr<DelegateChannel>> takeThoseOfThisThread();

 private:
  std::mutex mutex_;
  std::unordered_map<const DelegateChannel*, std::shared_ptr<DelegateChannel>> channels_;
};

}  // namespace pellora::platform
