#pragma once
// One reachability query for one host, answered by the resolver and the routing table.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Reachability.h"

namespace pellora::platform {

class LinuxReachabilityProbe final : public ReachabilityProbe {
 public:
  LinuxReachabilityProbe(std::string hostName, std::filesystem::path sysClassNet);

  /// Resolves the host (an IP address skips resolution; names under "invalid" are refused at
  /// once, as RFC 6761 asks, without asking a DNS server), then asks the routing table which
  /// local address a UDP socket connected to the host would use (connect sends no packet) and
  /// which interface owns it. No address or no route: NotReachable; a mobile-broadband
  /// interface: ReachableViaWWAN; any other interface, loopback included: ReachableViaWiFi.
  /// Nothing when the system cannot answer (no socket, no interface list, resolver failure).
  /// Logs one "Reachability Flag Status" line whenever the system answered.
  [[nodiscard]] std::optional<NetworkStatus> currentReachabilityStatus() override;

  /// The status for a route through the interface called name: WWAN for wwan* and ppp*
  /// interfaces and for those whose uevent under sysClassNet says DEVTYPE=wwan, else Wi-Fi.
  [[nodiscard]] static NetworkStatus statusForInterface(std::string_view name,
                                                        const std::filesystem::path& sysClassNet);

 private:
  std::string hostName_;
  std::filesystem::path sysClassNet_;
};

}  // namespace pellora::platform
