/*
 * Finds out how the system would reach a host and logs the answer. currentReachabilityStatus
 * resolves the name, connects a UDP socket to learn the local source address, matches that address
 * to an interface through ownerOf, and classifies the interface with statusForInterface. A
 * definite "no address" or "no route" is returned as NotReachable, while an empty optional means
 * that a system call failed and nothing can be said about the host.
 */
#include "LinuxReachabilityProbe.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/Log.h"

namespace pellora::platform {
namespace {

/// What the system answered: the pieces the flags line shows.
struct Answer {
  NetworkStatus status = NetworkStatus::NotReachable;
  bool direct = false;    // the host is an IP address: no resolution
  bool loopback = false;  // the route runs through a loopback interface
  std::string detail;     // "interface lo", "no address", "no route"
};

// unique_ptr calls its deleter only for a non-null list, so a lookup that leaves the pointer null
// frees nothing.
struct AddrInfoDeleter {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

struct IfAddrsDeleter {
  void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};
using IfAddrsList = std::unique_ptr<ifaddrs, IfAddrsDeleter>;

// Owns one descriptor, so each way out of the address loop closes it. Copying is deleted because
// two owners would close the same number twice.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

bool isAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

/// Names in the special-use domain "invalid" never resolve (RFC 6761, 6.4).
bool isInvalidDomain(std::string_view host) {
  std::string lower;
  for (const char c : host) {
    lower.push_back(isAsciiUpper(c) ? static_cast<char>(c - 'A' + 'a') : c);
  }
  // The final dot of a fully qualified name is dropped first, so "a.INVALID." is compared as
  // "a.invalid". The dot in the suffix keeps "notinvalid" from matching.
  if (!lower.empty() && lower.back() == '.') {
    lower.pop_back();
  }
  constexpr std::string_view kSuffix = ".invalid";
  return lower == "invalid" || (lower.size() > kSuffix.size() && lower.ends_with(kSuffix));
}

/// Whether a and b (both AF_INET or both AF_INET6) are the same address, or, with a mask, lie in
/// the same network.
bool sameAddress(const sockaddr* a, const sockaddr* b, const sockaddr* mask) {
  // getifaddrs may list an interface without an address, so null is an ordinary input here and
  // simply does not match.
  if (a == nullptr || b == nullptr || a->sa_family != b->sa_family) {
    return false;
  }
  const unsigned char* x = nullptr;
  const unsigned char* y = nullptr;
  const unsigned char* m = nullptr;
  std::size_t length = 0;
  if (a->sa_family == AF_INET) {
    x = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(a)->sin_addr);
    y = reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(b)->sin_addr);
    if (mask != nullptr) {
      m = reinterpret_cast<const unsigned char*>(
          &reinterpret_cast<const sockaddr_in*>(mask)->sin_addr);
    }
    length = sizeof(in_addr);
  } else if (a->sa_family == AF_INET6) {
    x = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    y = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in6*>(b)->sin6_addr);
    if (mask != nullptr) {
      m = reinterpret_cast<const unsigned char*>(
          &reinterpret_cast<const sockaddr_in6*>(mask)->sin6_addr);
    }
    length = sizeof(in6_addr);
  } else {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char bits = m != nullptr ? m[i] : 0xFFU;
    if ((x[i] & bits) != (y[i] & bits)) {
      return false;
    }
  }
  return true;
}

/// The interface that owns local (exactly, else by network), with its flags; nothing when no
/// interface does.
struct Owner {
  std::string name;
  unsigned int flags = 0;
};

std::optional<Owner> ownerOf(const ifaddrs* list, const sockaddr* local) {
  // The exact pass covers the whole list before the network pass starts; otherwise an earlier
  // interface on the same network could win over the one that really holds the address.
  for (const bool byNetwork : {false, true}) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if ((entry->ifa_flags & IFF_UP) == 0U || entry->ifa_name == nullptr) {
        continue;
      }
      // Without a netmask the comparison would be exact again, which the first pass has already
      // tried.
      if (byNetwork && entry->ifa_netmask == nullptr) {
        continue;
      }
      if (sameAddress(entry->ifa_addr, local, byNetwork ? entry->ifa_netmask : nullptr)) {
        return Owner{entry->ifa_name, entry->ifa_flags};
      }
    }
  }
  return std::nullopt;
}

void logAnswer(const std::string& host, const Answer& answer) {
  const bool reachable = answer.status != NetworkStatus::NotReachable;
  // The four marks are mobile, reachable, loopback and direct: a named host reached over a
  // non-mobile, non-loopback interface logs "-R --".
  std::string flags;
  flags += answer.status == NetworkStatus::ReachableViaWWAN ? 'W' : '-';
  flags += reachable ? 'R' : '-';
  flags += ' ';
  flags += answer.loopback ? 'l' : '-';
  flags += answer.direct ? 'd' : '-';
  logLine("Reachability Flag Status: " + flags + " " + host + " " + answer.detail +
          " networkStatus " + std::to_string(static_cast<int>(answer.status)));
}

}  // namespace

LinuxReachabilityProbe::LinuxReachabilityProbe(std::string hostName,
                                               std::filesystem::path sysClassNet)
    : hostName_(std::move(hostName)), sysClassNet_(std::move(sysClassNet)) {}

NetworkStatus LinuxReachabilityProbe::statusForInterface(std::string_view name,
                                                         const std::filesystem::path& sysClassNet) {
  // These name prefixes settle the answer without reading the interface's uevent file.
  if (name.starts_with("wwan") || name.starts_with("ppp")) {
    return NetworkStatus::ReachableViaWWAN;
  }
  // The name becomes one path component, so an empty name, a slash or a dot entry is kept out of
  // the path.
  if (!name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..") {
    std::ifstream uevent(sysClassNet / std::string(name) / "uevent");
    std::string line;
    while (std::getline(uevent, line)) {
      if (line == "DEVTYPE=wwan") {
        return NetworkStatus::ReachableViaWWAN;
      }
    }
  }
  // The default covers whatever is not recognised as mobile, wired interfaces included, and also a
  // uevent file that cannot be opened, as the loop then reads no line.
  return NetworkStatus::ReachableViaWiFi;
}

std::optional<NetworkStatus> LinuxReachabilityProbe::currentReachabilityStatus() {
  Answer answer;

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  // The first lookup accepts only a literal address and sends no DNS query, so its success is what
  // marks the host as direct.
  hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
  addrinfo* found = nullptr;
  int resolved = ::getaddrinfo(hostName_.c_str(), "80", &hints, &found);
  answer.direct = resolved == 0;
  if (!answer.direct) {
    if (isInvalidDomain(hostName_)) {
      // Sets the result a failed lookup would give, so the name takes the "no address" path below
      // without a query.
      resolved = EAI_NONAME;
    } else {
      hints.ai_flags = AI_NUMERICSERV;
      resolved = ::getaddrinfo(hostName_.c_str(), "80", &hints, &found);
    }
  }
  const AddrInfoList addresses(found);
  // These codes tell of a local failure or an unsupported request, not of the host, so no status
  // is given. Other errors, such as an unknown name or a temporary DNS failure, count as "no
  // address".
  if (resolved == EAI_SYSTEM || resolved == EAI_MEMORY || resolved == EAI_BADFLAGS ||
      resolved == EAI_FAMILY || resolved == EAI_SOCKTYPE || resolved == EAI_SERVICE) {
    return std::nullopt;
  }
  if (resolved != 0 || !addresses) {
    answer.detail = "no address";
    logAnswer(hostName_, answer);
    return answer.status;
  }

  // The first address the routing table has a route to decides; connect on a UDP socket only
  // looks the route up and binds the local address the system would send from.
  sockaddr_storage local{};
  bool routed = false;
  for (const addrinfo* entry = addresses.get(); entry != nullptr && !routed;
       entry = entry->ai_next) {
    const Socket udp(::socket(entry->ai_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP));
    if (udp.fd() < 0) {
      // The system lacks this address family, IPv6 for example, so the next address may still
      // work. Another socket error, such as running out of descriptors, ends the probe without an
      // answer.
      if (errno == EAFNOSUPPORT) {
        continue;
      }
      return std::nullopt;
    }
    if (::connect(udp.fd(), entry->ai_addr, entry->ai_addrlen) != 0) {
      // A failed connect rules out this address only; NotReachable is reported once the whole list
      // has failed.
      continue;
    }
    // length goes in as the buffer's size, and sockaddr_storage has room for either family. The
    // copied address stays usable after the socket closes at the end of this turn.
    socklen_t length = sizeof(local);
    if (::getsockname(udp.fd(), reinterpret_cast<sockaddr*>(&local), &length) != 0) {
      return std::nullopt;
    }
    routed = true;
  }
  if (!routed) {
    answer.detail = "no route";
    logAnswer(hostName_, answer);
    return answer.status;
  }

  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) {
    return std::nullopt;
  }
  const IfAddrsList interfaceList(interfaces);
  const std::optional<Owner> owner =
      ownerOf(interfaceList.get(), reinterpret_cast<const sockaddr*>(&local));
  if (!owner) {
    // The system picked a source address that no listed interface holds (a tunnel set up
    // between the two calls, say): the route exists, its kind is unknown.
    answer.status = NetworkStatus::ReachableViaWiFi;
    answer.detail = "interface unknown";
  } else {
    answer.loopback = (owner->flags & IFF_LOOPBACK) != 0U;
    // Loopback is decided from the interface flags and counts as reachable over WiFi, so its name
    // and uevent file are not consulted.
    answer.status = answer.loopback ? NetworkStatus::ReachableViaWiFi
                                    : statusForInterface(owner->name, sysClassNet_);
    answer.detail = "interface " + owner->name;
  }
  logAnswer(hostName_, answer);
  return answer.status;
}

}  // namespace pellora::platform
