#pragma once
// Reachability for tests: a status per host, probes counted while they live.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Reachability.h"

namespace pellora::fakes {

class FakeReachability final : public platform::Reachability {
 public:
  /// Probes for host answer status; nothing makes them not answer. Hosts without a status get
  /// no probe at all.
  void setStatus(std::string host, std::optional<platform::NetworkStatus> status) {
    statuses_[std::move(host)] = status;
  }
  /// From now on no probe can be made for host.
  void refuseProbe(const std::string& host) { statuses_.erase(host); }

  std::unique_ptr<platform::ReachabilityProbe> probeWithHostName(
      std::string_view hostName) override {
    probedHosts_.emplace_back(hostName);
    const auto found = statuses_.find(std::string(hostName));
    if (found == statuses_.end()) return nullptr;
    return std::make_unique<Probe>(found->second, counters_);
  }

  /// The host of every probe asked for, made or not, in order.
  [[nodiscard]] const std::vector<std::string>& probedHosts() const { return probedHosts_; }
  /// How often a probe was asked for its status.
  [[nodiscard]] int queries() const { return counters_->queries; }
  /// Probes made and not yet destroyed.
  [[nodiscard]] int liveProbes() const { return counters_->live; }

 private:
  struct Counters {
    int queries = 0;
    int live = 0;
  };

  class Probe final : public platform::ReachabilityProbe {
   public:
    Probe(std::optional<platform::NetworkStatus> status, std::shared_ptr<Counters> counters)
        : status_(status), counters_(std::move(counters)) {
      ++counters_->live;
    }
    ~Probe() override { --counters_->live; }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    std::optional<platform::NetworkStatus> currentReachabilityStatus() override {
      ++counters_->queries;
      return status_;
    }

   private:
    std::optional<platform::NetworkStatus> status_;
    std::shared_ptr<Counters> counters_;
  };

  std::map<std::string, std::optional<platform::NetworkStatus>> statuses_;
  std::vector<std::string> probedHosts_;
  std::shared_ptr<Counters> counters_ = std::make_shared<Counters>();
};

}  // namespace pellora::fakes
