#pragma once

#include <memory>
#include <optional>
#include <string_view>

namespace pellora::platform {

/// Reachability of a host: 0 not reachable, 1 by Wi-Fi or wired network, 2 by mobile network.
enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

/// One probe for one host, asked once.
class ReachabilityProbe {
 public:
  virtual ~ReachabilityProbe() = default;
  /// The current status, synchronously; nothing when the system does not answer. Logs a line of
  /// its own with the network flags whenever the system answers.
  [[nodiscard]] virtual std::optional<NetworkStatus> currentReachabilityStatus() = 0;
};

class Reachability {
 public:
  virtual ~Reachability() = default;
  /// A new probe for the host name, or nothing when none can be made.
  [[nodiscard]] virtual std::unique_ptr<ReachabilityProbe> probeWithHostName(
      std::string_view hostName) = 0;
};

}  // namespace pellora::platform
