#pragma once
// The offer list in a window of its own, over the real platform pieces (URL loading, dispatch,
// scheduler, reachability, alerts, device identifier, user defaults) with counting pass-throughs
// for dispatch and URL loading, against a service at a base address. The event loop runs only
// inside the rig's run calls.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CountingPlatform.h"
#include "ScratchDirectory.h"
#include "offers/PageCounter.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/Platform.h"
#include "platform/net/QtURLLoadingSystem.h"
#include "platform/system/LinuxReachability.h"
#include "platform/system/MachineDeviceIdentifier.h"
#include "platform/system/NetworkActivityIndicatorFlag.h"
#include "platform/system/QtScheduler.h"
#include "platform/system/SettingsUserDefaults.h"
#include "platform/system/ThreadDispatch.h"
#include "platform/ui/QtAlertPresenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "service/Settings.h"

namespace pellora {
class TipsTableClassViewController;
}

namespace pellora::bench {

class OfferListRig {
 public:
  using Milliseconds = std::chrono::milliseconds;

  /// A fresh shared URL cache (installed with start-up's capacities) and user defaults in a
  /// scratch directory; the device profile by its setting name ("iphone", "ipad"). Needs a
  /// QApplication.
  explicit OfferListRig(const std::string& serviceBaseURL, const std::string& device = "iphone");
  /// Aborts the loads, drains the queues, then lets the list go.
  ~OfferListRig();
  OfferListRig(const OfferListRig&) = delete;
  OfferListRig& operator=(const OfferListRig&) = delete;

  /// Makes the list the window's root view controller (its view loads and asks for the first
  /// page) and shows the window.
  void show();

  [[nodiscard]] TipsTableClassViewController& list() { return *list_; }
  /// The list's table (after show).
  [[nodiscard]] platform::TableView& table();
  [[nodiscard]] CountingDispatch& dispatch() { return dispatch_; }
  [[nodiscard]] CountingURLLoading& urlLoading() { return urlLoading_; }
  [[nodiscard]] std::size_t offerCount() const;

  /// Runs the event loop until done answers true (asked every millisecond or so) or timeout
  /// has passed; whether done.
  bool runUntil(const std::function<bool()>& done, Milliseconds timeout);
  /// Runs the event loop for duration.
  void runFor(Milliseconds duration) { runEventLoopFor(duration); }
  static void runEventLoopFor(Milliseconds duration);
  /// Until every icon download started so far has handed back.
  bool runUntilIconsSettled(Milliseconds timeout);

  /// What the table does at the end of a drag: the list asks for the next page.
  void endDrag();
  /// Ends drags, one at a time once the page before has come, until the list holds count
  /// offers; whether it got there within timeout.
  bool loadOffers(std::size_t count, Milliseconds timeout);
  /// Scrolls from the content offset from (points) to to (the end of the list when not given)
  /// by step points a frame, running the event loop for a frame between steps; each position
  /// waits until the icon downloads it started have handed back when settleEachFrame is true.
  void scrollThrough(double step, Milliseconds frame, bool settleEachFrame, double from = 0,
                     std::optional<double> to = std::nullopt);

 private:
  ScratchDirectory scratch_;
  platform::DeviceProfile device_;
  std::unique_ptr<service::Settings> settings_;
  platform::QtURLLoadingSystem realURLLoading_;
  CountingURLLoading urlLoading_{realURLLoading_};
  platform::LinuxReachability reachability_;
  platform::QtAlertPresenter alerts_{[this] { return window_.get(); }};
  platform::MachineDeviceIdentifier deviceIdentifier_;
  platform::SettingsUserDefaults userDefaults_;
  platform::QtScheduler scheduler_;
  platform::ThreadDispatch realDispatch_;
  CountingDispatch dispatch_{realDispatch_};
  CountingURLOpener urlOpener_;
  platform::NetworkActivityIndicatorFlag networkActivityIndicator_;
  platform::Platform platform_;
  offers::PageCounter pageCounter_;
  std::unique_ptr<platform::Window> window_;
  std::shared_ptr<TipsTableClassViewController> list_;
};

}  // namespace pellora::bench
