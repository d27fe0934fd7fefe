#pragma once
// The application delegate over fakes of the system, with a journal of what start-up asked of the
// system in what order. The URL-loading system is the caller's, so the same harness runs against
// the fake and against real HTTP.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "app/AppDelegate.h"
#include "fakes/FakeDeviceIdentifier.h"
#include "fakes/FakeFacebookSignIn.h"
#include "fakes/FakeGoogleSignIn.h"
#include "fakes/FakeNetworkActivityIndicator.h"
#include "fakes/FakeReachability.h"
#include "fakes/FakeURLLoadingSystem.h"
#include "fakes/ManualDispatch.h"
#include "fakes/MemoryUserDefaults.h"
#include "fakes/RecordingAlertPresenter.h"
#include "fakes/RecordingURLOpener.h"
#include "offers/PageCounter.h"
#include "platform/core/DeviceIdentifier.h"
#include "platform/core/DeviceProfile.h"
#include "platform/core/ManualScheduler.h"
#include "platform/core/NetworkActivityIndicator.h"
#include "platform/core/Platform.h"
#include "platform/signin/FacebookSignIn.h"
#include "platform/ui/Window.h"
#include "service/Settings.h"

namespace pellora::apptest {

/// Effects on the system, one text each, in the order they happened. A step that calls nothing
/// to note it by is watched instead: its event is noted where its change is first seen, before
/// the next event noted or at sync(), so it lies between the events noted around it.
class Journal {
 public:
  void note(std::string event) {
    sync();
    events_.push_back(std::move(event));
  }
  /// change: gives the event to note when the state it watches has changed since it last asked.
  void watch(std::function<std::optional<std::string>()> change) {
    watchers_.push_back(std::move(change));
  }
  /// Forgets the watchers, whose states may go before the journal does.
  void stopWatching() { watchers_.clear(); }
  /// Notes the changes of the watched states that are not noted yet.
  void sync() {
    for (const auto& change : watchers_) {
      if (std::optional<std::string> event = change()) events_.push_back(std::move(*event));
    }
  }
  [[nodiscard]] const std::vector<std::string>& events() const { return events_; }

 private:
  std::vector<std::string> events_;
  std::vector<std::function<std::optional<std::string>()>> watchers_;
};

/// True when any top-level widget of the process is on screen.
inline bool anyWindowShown() {
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) return true;
  }
  return false;
}

/// Notes every pause ("sleep 0.4") and runs time on the manual clock.
class JournalingScheduler final : public platform::Scheduler {
 public:
  JournalingScheduler(platform::ManualScheduler& clock, Journal& journal)
      : clock_(clock), journal_(journal) {}

  void sleepForTimeInterval(double seconds) override {
    std::ostringstream event;
    event << "sleep " << seconds;
    journal_.note(event.str());
    clock_.sleepForTimeInterval(seconds);
  }
  void performAfterDelay(double seconds, std::function<void()> task) override {
    clock_.performAfterDelay(seconds, std::move(task));
  }

 private:
  platform::ManualScheduler& clock_;
  Journal& journal_;
};

/// Notes every probe asked for ("probe <host>").
class JournalingReachability final : public platform::Reachability {
 public:
  JournalingReachability(platform::Reachability& inner, Journal& journal)
      : inner_(inner), journal_(journal) {}

  std::unique_ptr<platform::ReachabilityProbe> probeWithHostName(
      std::string_view hostName) override {
    journal_.note("probe " + std::string(hostName));
    return inner_.probeWithHostName(hostName);
  }

 private:
  platform::Reachability& inner_;
  Journal& journal_;
};

/// Notes every load and cache operation ("send POST <url>", "connect POST <url>",
/// "fetch <url>", "install <memory> <disk>", "remove all"), and whether a window was on screen
/// at each synchronous send.
class JournalingURLLoading final : public platform::URLLoadingSystem {
 public:
  JournalingURLLoading(platform::URLLoadingSystem& inner, Journal& journal)
      : inner_(inner), journal_(journal) {}

  std::optional<std::string> sendSynchronousRequest(const platform::URLRequest& request) override {
    journal_.note("send " + request.method + " " + request.url);
    windowShownAtSend_.push_back(anyWindowShown());
    return inner_.sendSynchronousRequest(request);
  }
  std::shared_ptr<platform::URLConnection> connectionWithRequest(
      const platform::URLRequest& request,
      std::shared_ptr<platform::URLConnectionDelegate> delegate) override {
    journal_.note("connect " + request.method + " " + request.url);
    return inner_.connectionWithRequest(request, std::move(delegate));
  }
  // Icon fetches run on the dispatch queues; ManualDispatch runs them on the test's thread.
  std::optional<std::string> contentsOfURL(
      std::string_view url, platform::LoadLimits limits = platform::kResourceLoadLimits) override {
    journal_.note("fetch " + std::string(url));
    return inner_.contentsOfURL(url, limits);
  }
  std::optional<std::string> stringWithContentsOfURL(
      std::string_view url, platform::LoadLimits limits = platform::kSmallLoadLimits) override {
    journal_.note("read " + std::string(url));
    return inner_.stringWithContentsOfURL(url, limits);
  }
  void installSharedURLCache(std::int64_t memoryCapacity, std::int64_t diskCapacity) override {
    journal_.note("install " + std::to_string(memoryCapacity) + " " + std::to_string(diskCapacity));
    inner_.installSharedURLCache(memoryCapacity, diskCapacity);
  }
  void removeAllCachedResponses() override {
    journal_.note("remove all");
    inner_.removeAllCachedResponses();
  }

  /// For each synchronous send, in order: whether a window was on screen when it was sent.
  [[nodiscard]] const std::vector<bool>& windowShownAtSend() const { return windowShownAtSend_; }

 private:
  platform::URLLoadingSystem& inner_;
  Journal& journal_;
  std::vector<bool> windowShownAtSend_;
};

/// Notes every read of the device identifier ("identifier").
class JournalingDeviceIdentifier final : public platform::DeviceIdentifier {
 public:
  JournalingDeviceIdentifier(platform::DeviceIdentifier& inner, Journal& journal)
      : inner_(inner), journal_(journal) {}

  std::string identifier() override {
    journal_.note("identifier");
    return inner_.identifier();
  }

 private:
  platform::DeviceIdentifier& inner_;
  Journal& journal_;
};

/// Notes the network-activity manager's enabling ("network activity manager on"/"off").
class JournalingNetworkActivityIndicator final : public platform::NetworkActivityIndicator {
 public:
  JournalingNetworkActivityIndicator(platform::NetworkActivityIndicator& inner, Journal& journal)
      : inner_(inner), journal_(journal) {}

  void setManagerEnabled(bool enabled) override {
    journal_.note(std::string("network activity manager ") + (enabled ? "on" : "off"));
    inner_.setManagerEnabled(enabled);
  }
  [[nodiscard]] bool isManagerEnabled() const override { return inner_.isManagerEnabled(); }
  void setNetworkActivityIndicatorVisible(bool visible) override {
    inner_.setNetworkActivityIndicatorVisible(visible);
  }
  [[nodiscard]] bool isNetworkActivityIndicatorVisible() const override {
    return inner_.isNetworkActivityIndicatorVisible();
  }

 private:
  platform::NetworkActivityIndicator& inner_;
  Journal& journal_;
};

/// The Facebook component as start-up sees it, noting when its view classes are first made ready
/// ("Facebook view classes"). Everything else is the fake's, which made the classes known to
/// interface files as it was made.
class JournalingFacebookSignIn final : public platform::FacebookSignIn {
 public:
  JournalingFacebookSignIn(fakes::FakeFacebookSignIn& inner, Journal& journal)
      : inner_(inner), journal_(journal) {}

  platform::FacebookLoginView* makeLoginView(std::vector<std::string> readPermissions) override {
    return inner_.makeLoginView(std::move(readPermissions));
  }
  [[nodiscard]] bool activeSessionIsOpen() const override { return inner_.activeSessionIsOpen(); }
  [[nodiscard]] std::vector<std::string> activeSessionPermissions() const override {
    return inner_.activeSessionPermissions();
  }
  bool handleOpenURL(const platform::URL& url, std::string_view sourceApplication) override {
    return inner_.handleOpenURL(url, sourceApplication);
  }

 protected:
  void registerViewClasses() override { journal_.note("Facebook view classes"); }

 private:
  fakes::FakeFacebookSignIn& inner_;
  Journal& journal_;
};

/// One application delegate over fakes, on a phone, with the internet reachable by Wi-Fi.
/// Members are declared so that the delegate, its window and its screens go first.
struct StartupHarness {
  static constexpr const char* kProbeHost = "probe.invalid";

  explicit StartupHarness(platform::URLLoadingSystem& urlLoading)
      : journalingURLLoading(urlLoading, journal) {
    settings.probeHost = kProbeHost;
    settings.googleStartupClientID = "client-for-start-up.test";
    settings.googleSignInClientID = "client-for-sign-in.test";
    reachability.setStatus(kProbeHost, platform::NetworkStatus::ReachableViaWiFi);
    // Steps that call on nothing journaled: the window made and shown, the Google client
    // identifier set.
    journal.watch([this, noted = false]() mutable -> std::optional<std::string> {
      if (noted || delegate.window() == nullptr) return std::nullopt;
      noted = true;
      return "window";
    });
    journal.watch([this, noted = false]() mutable -> std::optional<std::string> {
      const platform::Window* window = delegate.window();
      if (noted || window == nullptr || !window->isVisible()) return std::nullopt;
      noted = true;
      return "window shown";
    });
    journal.watch([this, clientID = google.clientID()]() mutable -> std::optional<std::string> {
      if (google.clientID() == clientID) return std::nullopt;
      clientID = google.clientID();
      return "Google client " + clientID;
    });
  }

  ~StartupHarness() { journal.stopWatching(); }
  StartupHarness(const StartupHarness&) = delete;
  StartupHarness& operator=(const StartupHarness&) = delete;

  /// The service address that the device check goes to.
  [[nodiscard]] std::string deviceCheckURL() const {
    return settings.serviceBaseURL + "/index.php/Api/UserInfo/";
  }
  [[nodiscard]] std::string offerPageURL() const {
    return settings.serviceBaseURL + "/index.php/Api/Dashboard";
  }

  Journal journal;
  service::Settings settings;
  fakes::FakeReachability reachability;
  fakes::RecordingAlertPresenter alerts;
  fakes::FakeDeviceIdentifier deviceIdentifier;
  fakes::MemoryUserDefaults userDefaults;
  platform::ManualScheduler scheduler;
  fakes::ManualDispatch dispatch;
  fakes::RecordingURLOpener urlOpener;
  fakes::FakeNetworkActivityIndicator networkActivityIndicator;
  platform::DeviceProfile device = *platform::DeviceProfile::named("iphone");
  JournalingScheduler journalingScheduler{scheduler, journal};
  JournalingReachability journalingReachability{reachability, journal};
  JournalingURLLoading journalingURLLoading;
  JournalingDeviceIdentifier journalingDeviceIdentifier{deviceIdentifier, journal};
  JournalingNetworkActivityIndicator journalingNetworkActivityIndicator{networkActivityIndicator,
                                                                        journal};
  platform::Platform platform{journalingURLLoading,
                              journalingReachability,
                              alerts,
                              journalingDeviceIdentifier,
                              userDefaults,
                              journalingScheduler,
                              dispatch,
                              urlOpener,
                              journalingNetworkActivityIndicator,
                              device};
  fakes::FakeFacebookSignIn facebook;
  JournalingFacebookSignIn journalingFacebook{facebook, journal};
  fakes::FakeGoogleSignIn google;
  offers::PageCounter pageCounter;
  signin::LaunchCounter launchCounter;
  AppDelegate delegate{
      AppEnvironment{settings, platform, journalingFacebook, google, pageCounter, launchCounter}};
};

/// The harness over the fake URL-loading system. Its end first ends the loads still running and
/// runs what waits on the dispatch queues, while the screens are all there, as the application's
/// own shutdown does before its delegate goes.
struct FakeStartup {
  FakeStartup() = default;
  FakeStartup(const FakeStartup&) = delete;
  FakeStartup& operator=(const FakeStartup&) = delete;
  ~FakeStartup() {
    for (const auto& connection : loading.connections()) {
      if (!connection->ended()) loading.fail(connection, "the test is over");
    }
    app.dispatch.runAll();
  }

  /// Start-up, as the application object calls it; the journal then holds every step.
  bool launch() {
    const bool answered = app.delegate.applicationDidFinishLaunchingWithOptions();
    app.journal.sync();
    return answered;
  }

  fakes::FakeURLLoadingSystem loading;
  StartupHarness app{loading};
};

}  // namespace pellora::apptest
