#include "LinuxReachability.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "LinuxReachabilityProbe.h"

namespace pellora::platform {
namespace {

bool isIPAddress(std::string_view text) {
  const std::string host(text);
  in6_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

bool isLabelCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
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
  if (text.empty()) {
    return false;
  }
  if (isIPAddress(text)) {
    return true;
  }
  if (text.back() == '.') {
    text.remove_suffix(1);
  }
  if (text.empty() || text.size() > 253) {
    return false;
  }
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view label = text.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
      return false;
    }
    for (const char c : label) {
      if (!isLabelCharacter(c)) {
        return false;
      }
    }
    if (dot == std::string_view::npos) {
      return true;
    }
    text.remove_prefix(dot + 1);
  }
}

}  // namespace pellora::platform
