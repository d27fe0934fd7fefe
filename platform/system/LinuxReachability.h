#pragma once
// Reachability of a host on Linux: name resolution plus the route the system would take.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/core/Reachability.h"

namespace pellora::platform {

class LinuxReachability final : public Reachability {
 public:
  /// sysClassNet is where the kernel describes network interfaces (their uevent files).
  explicit LinuxReachability(std::filesystem::path sysClassNet = "/sys/class/net");

  /// A probe for hostName, or nothing when the name is neither an IP address nor a valid DNS
  /// host name (empty, blanks, a scheme, port or path, an empty or overlong label).
  [[nodiscard]] std::unique_ptr<ReachabilityProbe> probeWithHostName(
      std::string_view hostName) override;

  /// Whether text can stand as a host: an IPv4 or IPv6 address, or labels of letters, digits,
  /// '-' and '_' (1 to 63 each, not beginning or ending with '-') joined by dots, 253 at most,
  /// with an optional final dot.
  [[nodiscard]] static bool isValidHostName(std::string_view text);

 private:
  std::filesystem::path sysClassNet_;
};

}  // namespace pellora::platform
