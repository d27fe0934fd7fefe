#pragma once
// Pass-through platform pieces that count what the offer list asks of them.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/DispatchQueue.h"
#include "platform/core/URLLoadingSystem.h"
#include "platform/core/URLOpener.h"

namespace pellora::bench {

/// Counts the serial queues made (the offer list makes one per icon download) and the tasks
/// not yet finished on them and on the main queue. A task counts as finished once it has run;
/// a hand-back is submitted before the download that submits it finishes, so the count only
/// reaches 0 when every download has handed back.
class CountingDispatch final : public platform::Dispatch {
 public:
  explicit CountingDispatch(platform::Dispatch& inner);

  [[nodiscard]] std::shared_ptr<platform::DispatchQueue> createSerialQueue(
      std::string_view label) override;
  [[nodiscard]] platform::DispatchQueue& mainQueue() override;

  [[nodiscard]] std::uint64_t serialQueuesCreated() const { return created_->load(); }
  [[nodiscard]] std::int64_t tasksInFlight() const { return inFlight_->load(); }

 private:
  platform::Dispatch& inner_;
  std::shared_ptr<std::atomic<std::uint64_t>> created_;
  std::shared_ptr<std::atomic<std::int64_t>> inFlight_;
  std::unique_ptr<platform::DispatchQueue> main_;
};

/// Forwards to the process's URL loading and counts whole-resource fetches (the icon
/// downloads). While fetches are withheld they give nothing at once, as a failed fetch does,
/// without reaching the network; while connections are withheld none can be made, as when the
/// system refuses one.
class CountingURLLoading final : public platform::URLLoadingSystem {
 public:
  explicit CountingURLLoading(platform::URLLoadingSystem& inner) : inner_(inner) {}

  [[nodiscard]] std::optional<std::string> sendSynchronousRequest(
      const platform::URLRequest& request) override;
  [[nodiscard]] std::shared_ptr<platform::URLConnection> connectionWithRequest(
      const platform::URLRequest& request,
      std::shared_ptr<platform::URLConnectionDelegate> delegate) override;
  [[nodiscard]] std::optional<std::string> contentsOfURL(
      std::string_view url, platform::LoadLimits limits = platform::kResourceLoadLimits) override;
  [[nodiscard]] std::optional<std::string> stringWithContentsOfURL(
      std::string_view url, platform::LoadLimits limits = platform::kSmallLoadLimits) override;
  void installSharedURLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity) override;
  void removeAllCachedResponses() override;

  void setFetchesWithheld(bool withheld) { withheld_ = withheld; }
  void setConnectionsWithheld(bool withheld) { connectionsWithheld_ = withheld; }
  [[nodiscard]] std::uint64_t fetchesAsked() const { return fetches_.load(); }

 private:
  platform::URLLoadingSystem& inner_;
  std::atomic<bool> withheld_{false};
  bool connectionsWithheld_ = false;
  std::atomic<std::uint64_t> fetches_{0};
};

/// Opens nothing; counts what it was asked to open.
class CountingURLOpener final : public platform::URLOpener {
 public:
  [[nodiscard]] bool canOpenURL(std::string_view url) override;
  bool openURL(std::string_view url) override;
  [[nodiscard]] std::uint64_t opened() const { return opened_; }

 private:
  std::uint64_t opened_ = 0;
};

}  // namespace pellora::bench
