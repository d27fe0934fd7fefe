#pragma once
// Every effect on the system faked, for one device profile, with the platform that hands them
// to the screens. The internet counts as reachable by Wi-Fi for the settings' probe host.

#include <string_view>

#include "fakes/FakeDeviceIdentifier.h"
#include "fakes/FakeNetworkActivityIndicator.h"
#include "fakes/FakeReachability.h"
#include "fakes/FakeURLLoadingSystem.h"
#include "fakes/ManualDispatch.h"
#include "fakes/MemoryUserDefaults.h"
#include "fakes/RecordingAlertPresenter.h"
#include "fakes/RecordingURLOpener.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/ManualScheduler.h"
#include "platform/core/Platform.h"

namespace pellora::fakes {

struct FakePlatform {
  /// deviceName: "iphone", "ipad" or "iphone-legacy"; probeHost answers ReachableViaWiFi.
  explicit FakePlatform(std::string_view deviceName, std::string_view probeHost)
      : device(*platform::DeviceProfile::named(deviceName)) {
    reachability.setStatus(std::string(probeHost), platform::NetworkStatus::ReachableViaWiFi);
  }
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  platform::DeviceProfile device;
  FakeURLLoadingSystem loading;
  FakeReachability reachability;
  RecordingAlertPresenter alerts;
  FakeDeviceIdentifier deviceIdentifier;
  MemoryUserDefaults userDefaults;
  platform::ManualScheduler scheduler;
  ManualDispatch dispatch;
  RecordingURLOpener urlOpener;
  FakeNetworkActivityIndicator networkActivityIndicator;
  platform::Platform platform{
      loading,   reachability, alerts,    deviceIdentifier,         userDefaults,
      scheduler, dispatch,     urlOpener, networkActivityIndicator, device};
};

}  // namespace pellora::fakes
