#pragma once
// Concurrent fetches of one resource share one load.

#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pellora::platform {

/// Lets the fetches of one key that overlap in time share one load: the first caller runs the
/// load, every caller that comes while it runs waits for it and gets the same result. A caller
/// that comes after the load has ended runs a load of its own. Thread-safe.
class FetchCoalescer {
 public:
  using Result = std::optional<std::string>;

  /// Gives the result of load for key, run by this caller or by the one whose load is under way.
  /// Blocks the calling thread until that result is there.
  [[nodiscard]] Result fetch(const std::string& key, const std::function<Result()>& load);

  /// How many callers wait now for a load of key that another caller runs.
  [[nodiscard]] std::size_t waitingCount(const std::string& key) const;

 private:
  struct InFlight {
    std::shared_future<Result> result;
    std::size_t waiting = 0;
  };

  mutable std::mutex mutex_;
  std::unordered_map<std::string, InFlight> inFlight_;
};

}  // namespace pellora::platform
