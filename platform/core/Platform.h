#pragma once
// Everything the application's own code asks of the system, handed to each screen by reference.

#include "AlertPresenter.h"
#include "DeviceIdentifier.h"
#include "DeviceProfile.h"
#include "DispatchQueue.h"
#include "NetworkActivityIndicator.h"
#include "Reachability.h"
#include "Scheduler.h"
#include "URLLoadingSystem.h"
#include "URLOpener.h"
#include "UserDefaults.h"

namespace pellora::platform {

struct Platform {
  URLLoadingSystem& urlLoading;
  Reachability& reachability;
  AlertPresenter& alerts;
  DeviceIdentifier& deviceIdentifier;
  UserDefaults& userDefaults;
  Scheduler& scheduler;
  Dispatch& dispatch;
  URLOpener& urlOpener;
  NetworkActivityIndicator& networkActivityIndicator;
  const DeviceProfile& device;
};

}  // namespace pellora::platform
