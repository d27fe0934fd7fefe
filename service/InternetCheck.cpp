/*
 * Turns one reachability probe into a yes or no, and tells the user when the answer is no.
 */
#include "InternetCheck.h"

#include <optional>
#include <string>

#include "platform/core/Log.h"

namespace pellora::service {

bool CheckInternetConnection(platform::Reachability& reachability, platform::AlertPresenter& alerts,
                             std::string_view probeHost) {
  // Stays empty when no probe is made; an empty optional equals neither status below, so that case
  // falls through to the alert like an unreachable network.
  std::optional<platform::NetworkStatus> status;
  if (auto probe = reachability.probeWithHostName(probeHost)) {
    status = probe->currentReachabilityStatus();
  }
  if (status == platform::NetworkStatus::ReachableViaWiFi ||
      status == platform::NetworkStatus::ReachableViaWWAN) {
    platform::logLine("internet connection available");
    return true;
  }
  platform::logLine("internet connection not available");
  alerts.show(platform::Alert{std::string(kInternetFailedTitle),
                              std::string(kInternetFailedMessage),
                              std::string(kInternetFailedButton)});
  return false;
}

}  // namespace pellora::service
