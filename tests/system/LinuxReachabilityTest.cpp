/*
 * Checks reachability answers for host names and how network interfaces are classed as Wi-Fi or
 * mobile. The host tests go through LinuxReachability, which makes a probe or refuses the name,
 * and then query the probe while standard error is captured, so that status and log are judged
 * together. Loopback and an unresolvable name keep these queries independent of an outside
 * network. The interface test skips the probe object and gives statusForInterface a folder made
 * for the test.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/system/LinuxReachability.h"
#include "platform/system/LinuxReachabilityProbe.h"

namespace pellora::platform {
namespace {

// Counts occurrences of text, not lines: two on one line count as 2. The search goes on one
// character after each match.
std::size_t countLines(const std::string& log, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
    ++count;
  }
  return count;
}

struct Query {
  // Empty only when no probe could be made.
  std::optional<NetworkStatus> status;
  std::string log;
};

// Capture begins after the probe is made, so the log holds just what the query wrote. A refused
// host is recorded with ADD_FAILURE because the ASSERT macros can't be used in a function that
// returns a value.
Query ask(const std::string& host) {
  LinuxReachability reachability;
  const auto probe = reachability.probeWithHostName(host);
  if (!probe) {
    ADD_FAILURE() << "no probe for " << host;
    return {};
  }
  testing::internal::CaptureStderr();
  const auto status = probe->currentReachabilityStatus();
  return {status, testing::internal::GetCapturedStderr()};
}

TEST(LinuxReachabilityTest, LoopbackHostsAreReachableLikeWiFiWithOneFlagsLine) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const Query query = ask(host);

    EXPECT_EQ(query.status, NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(countLines(query.log, "Reachability Flag Status:"), 1U) << query.log;
    EXPECT_NE(query.log.find("interface lo"), std::string::npos) << query.log;
  }
}

TEST(LinuxReachabilityTest, UnresolvableNameIsNotReachableWithOneFlagsLine) {
  // The top-level domain .invalid is reserved and never resolves in public DNS.
  const Query query = ask("name.invalid");

  EXPECT_EQ(query.status, NetworkStatus::NotReachable);
  EXPECT_EQ(countLines(query.log, "Reachability Flag Status:"), 1U) << query.log;
  EXPECT_NE(query.log.find("no address"), std::string::npos) << query.log;
}

TEST(LinuxReachabilityTest, EachQueryIsAskedAnewAndLogsItsOwnLine) {
  LinuxReachability reachability;
  const auto probe = reachability.probeWithHostName("127.0.0.1");
  ASSERT_TRUE(probe);

  testing::internal::CaptureStderr();
  EXPECT_EQ(probe->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
  // The same probe is asked again; two flags lines in the log show that the second answer wasn't
  // served from a stored first one.
  EXPECT_EQ(probe->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(countLines(log, "Reachability Flag Status:"), 2U) << log;
}

// Accepts bare names and addresses, including underscores and one trailing dot. Schemes, paths,
// ports, bracketed addresses, empty labels, labels with a hyphen at either end and non-ASCII bytes
// give no probe.
TEST(LinuxReachabilityTest, ProbeIsMadeOnlyForAHostNameOrAddress) {
  LinuxReachability reachability;
  const struct {
    const char* host;
    bool valid;
  } rows[] = {
      {"www.example.com", true},
      {"www.example.com.", true},
      {"localhost", true},
      {"name.invalid", true},
      {"my_host-1.example", true},
      {"10.0.0.1", true},
      {"::1", true},
      {"fe80::1", true},
      {"", false},
      {".", false},
      {" example.com", false},
      {"exa mple.com", false},
      {"http://example.com", false},
      {"example.com/path", false},
      {"example.com:80", false},
      {"[::1]", false},
      {"a..b", false},
      {".example.com", false},
      {"-example.com", false},
      {"example-.com", false},
      {"ex\xC3\xA4mple.com", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.host);
    EXPECT_EQ(reachability.probeWithHostName(row.host) != nullptr, row.valid);
  }
  // A DNS label holds at most 63 characters: 64 is refused here and 63 accepted below.
  const std::string longLabel(64, 'a');
  EXPECT_EQ(reachability.probeWithHostName(longLabel + ".com"), nullptr);
  EXPECT_NE(reachability.probeWithHostName(std::string(63, 'a') + ".com"), nullptr);
  std::string longName;
  // Adds 8 characters a turn and stops at 256; with "com" the name has 259, over the 253 that DNS
  // allows. Its labels have at most 7 characters, so the total length alone is at fault.
  while (longName.size() < 254) {
    longName += "abcdefg.";
  }
  longName += "com";
  EXPECT_EQ(reachability.probeWithHostName(longName), nullptr);
}

TEST(LinuxReachabilityTest, MobileBroadbandInterfacesCountAsWWAN) {
  TempDir sys;
  // Builds one folder per interface with a uevent file, the layout Linux uses under
  // /sys/class/net. The temporary stream closes at the end of its statement, so the text is on
  // disk before it is read.
  const auto describe = [&](const std::string& name, const std::string& uevent) {
    std::filesystem::create_directories(sys.path() / name);
    std::ofstream(sys.path() / name / "uevent") << uevent;
  };
  describe("usb0", "DEVTYPE=wwan\nINTERFACE=usb0\nIFINDEX=5\n");
  describe("wlan0", "DEVTYPE=wlan\nINTERFACE=wlan0\n");
  describe("eth0", "INTERFACE=eth0\nIFINDEX=2\n");

  // Either sign is enough for WWAN: a name such as wwan0 or ppp0, or DEVTYPE=wwan in uevent, as
  // for usb0. Anything else, wired interfaces included, counts as Wi-Fi.
  const struct {
    const char* name;
    NetworkStatus status;
  } rows[] = {
      {"wwan0", NetworkStatus::ReachableViaWWAN},  // by name, with no uevent
      {"ppp0", NetworkStatus::ReachableViaWWAN},
      {"usb0", NetworkStatus::ReachableViaWWAN},  // by its device type
      {"wlan0", NetworkStatus::ReachableViaWiFi},
      {"eth0", NetworkStatus::ReachableViaWiFi},
      {"enp3s0", NetworkStatus::ReachableViaWiFi},  // no uevent at all
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(LinuxReachabilityProbe::statusForInterface(row.name, sys.path()), row.status);
  }
}

}  // namespace
}  // namespace pellora::platform
