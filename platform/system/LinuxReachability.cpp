/*
 * Checks the form of a host name before making a probe for it, so a malformed name yields a null
 * pointer instead of a probe.
 */
#include "LinuxReachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "LinuxReachabilityProbe.h"
#include "platform/core/HostName.h"

namespace pellora::platform {
namespace {

bool isIPAddress(std::string_view text) {
  const std::string host(text);
  // The larger IPv6 buffer holds either family's result, and only inet_pton's return value is
  // used. The string copy supplies the terminating null that a string_view need not have.
  in6_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

}  // namespace

LinuxReachability::LinuxReachability(std::filesystem::path sysClassNet)
    : sysClassNet_(std::move(sysClassNet)) {}

std::unique_ptr<ReachabilityProbe> LinuxReachability::probeWithHostName(std::string_view hostName) {
  if (!isValidHostName(hostName)) {
    return nullptr;
  }
  return std::make_unique<LinuxReachabilityProbe>(std::string(hostName), sysClassNet_);
}

bool LinuxReachability::isValidHostName(std::string_view text) {
  return !text.empty() && (isIPAddress(text) || isHostName(text));
}

}  // namespace pellora::platform
