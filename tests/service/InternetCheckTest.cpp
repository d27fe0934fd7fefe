/*
 * Drives the connection check against scripted reachability and watches what it leaves behind: the
 * returned answer, one log line, the probes made and the alerts shown. The first test walks
 * through the possible probe outcomes, each with new fakes so that the counts start at zero. The
 * second keeps the same fakes over several checks to show that no result is carried over.
 */
#include "service/InternetCheck.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/FakeReachability.h"
#include "fakes/LogCapture.h"
#include "fakes/RecordingAlertPresenter.h"

namespace pellora::service {
namespace {

using platform::NetworkStatus;

constexpr const char* kHost = "probe.example";

TEST(InternetCheckTest, AnswersFromOneNewProbe) {
  // Silent is a probe that exists but gives no status, and None leaves the host unscripted. The
  // status column is ignored for both, and both must count as not connected.
  enum class Probe { Answers, Silent, None };
  const struct {
    const char* name;
    Probe probe;
    NetworkStatus status;
    bool connected;
  } rows[] = {
      {"Wi-Fi", Probe::Answers, NetworkStatus::ReachableViaWiFi, true},
      {"mobile network", Probe::Answers, NetworkStatus::ReachableViaWWAN, true},
      {"not reachable", Probe::Answers, NetworkStatus::NotReachable, false},
      {"status out of range", Probe::Answers, static_cast<NetworkStatus>(3), false},
      {"no answer", Probe::Silent, NetworkStatus::NotReachable, false},
      {"no probe", Probe::None, NetworkStatus::NotReachable, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fakes::FakeReachability reachability;
    if (row.probe == Probe::Answers) reachability.setStatus(kHost, row.status);
    if (row.probe == Probe::Silent) reachability.setStatus(kHost, std::nullopt);
    fakes::RecordingAlertPresenter alerts;
    fakes::LogCapture log;

    EXPECT_EQ(CheckInternetConnection(reachability, alerts, kHost), row.connected);

    EXPECT_EQ(log.texts(),
              std::vector<std::string>{row.connected ? "internet connection available"
                                                     : "internet connection not available"});
    EXPECT_EQ(reachability.probedHosts(), std::vector<std::string>{kHost});
    // The check has to let go of its probe before it returns, whatever the outcome.
    EXPECT_EQ(reachability.liveProbes(), 0);
    // With no probe there is nothing to query, yet the host still appears among the probed ones
    // above.
    EXPECT_EQ(reachability.queries(), row.probe == Probe::None ? 0 : 1);
    if (row.connected) {
      EXPECT_TRUE(alerts.alerts().empty());
    } else {
      ASSERT_EQ(alerts.alerts().size(), 1u);
      EXPECT_EQ(alerts.alerts()[0].title, "Internet Failed");
      EXPECT_EQ(alerts.alerts()[0].message, "Please check your internet connectivity");
      EXPECT_EQ(alerts.alerts()[0].cancelButtonTitle, "Ok");
    }
  }
}

// Two failures and one success give three probes but two alerts: a repeated failure is neither
// remembered nor silenced, and a later success is seen at once because the host is probed again.
TEST(InternetCheckTest, EveryCheckProbesAnewAndAlertsAgain) {
  fakes::FakeReachability reachability;
  reachability.setStatus(kHost, NetworkStatus::NotReachable);
  fakes::RecordingAlertPresenter alerts;
  fakes::LogCapture log;

  EXPECT_FALSE(CheckInternetConnection(reachability, alerts, kHost));
  EXPECT_FALSE(CheckInternetConnection(reachability, alerts, kHost));
  reachability.setStatus(kHost, NetworkStatus::ReachableViaWiFi);
  EXPECT_TRUE(CheckInternetConnection(reachability, alerts, kHost));

  EXPECT_EQ(reachability.probedHosts().size(), 3u);
  EXPECT_EQ(alerts.alerts().size(), 2u);
}

}  // namespace
}  // namespace pellora::service
