#include "ApplicationProcess.h"

#include <utility>

#include "app/SignInConfiguration.h"
#include "offers/OfferListLayout.h"
#include "platform/core/Platform.h"
#include "platform/keyring/SecretServiceKeyring.h"
#include "platform/net/QtURLLoadingSystem.h"
#include "platform/net/SharedURLCache.h"
#include "platform/signin/SystemBrowser.h"
#include "platform/system/LinuxReachability.h"
#include "platform/system/MachineDeviceIdentifier.h"
#include "platform/system/NetworkActivityIndicatorFlag.h"
#include "platform/system/QtScheduler.h"
#include "platform/system/SettingsUserDefaults.h"
#include "platform/system/ThreadDispatch.h"
#include "platform/ui/DesktopURLOpener.h"
#include "platform/ui/Image.h"
#include "platform/ui/QtAlertPresenter.h"

namespace pellora {
namespace {

/// The source application that returned sign-in URLs are handed on with.
constexpr std::string_view kSignInRedirectSource = "browser";

}  // namespace

struct ApplicationProcess::Services {
  Services(const service::Settings& settings, platform::DeviceProfile profile,
           platform::QtAlertPresenter::WindowSource window)
      : device(std::move(profile)),
        urlLoading(platform::SharedURLCache::defaultDirectory()),
        alerts(std::move(window)),
        deviceIdentifier(settings.deviceIdentifierKey) {}

  platform::DeviceProfile device;
  platform::QtURLLoadingSystem urlLoading;
  platform::LinuxReachability reachability;
  platform::QtAlertPresenter alerts;
  platform::MachineDeviceIdentifier deviceIdentifier;
  platform::SettingsUserDefaults userDefaults;
  platform::QtScheduler scheduler;
  platform::ThreadDispatch dispatch;
  platform::DesktopURLOpener urlOpener;
  platform::NetworkActivityIndicatorFlag networkActivityIndicator;
  // After the scheduler: its calls are bounded in time on it.
  platform::SecretServiceKeyring keyring{scheduler};
  platform::SystemBrowser browser;
  platform::Platform platform{
      urlLoading, reachability, alerts,    deviceIdentifier,         userDefaults,
      scheduler,  dispatch,     urlOpener, networkActivityIndicator, device};
};

ApplicationProcess::ApplicationProcess(const service::Settings& settings,
                                       platform::DeviceProfile device,
                                       platform::Application& application)
    : services_(
          std::make_unique<Services>(settings, std::move(device),
                                     // Alerts are drawn inside the delegate's window, which
                                     // start-up makes before its first alert.
                                     [this] { return delegate_ ? delegate_->window() : nullptr; })),
      facebook_(facebookSignInConfig(settings), signInEnvironment(application), services_->keyring),
      google_(googleSignInConfig(settings), signInEnvironment(application)) {
  // Start-up begins with a pause of its own; the pictures that the first screen asks for are
  // decoded meanwhile, off the main thread, instead of after the device check.
  picturePreload_ = std::jthread([idiom = services_->device.userInterfaceIdiom] {
    for (const std::string_view name : offers::offerListImageNames(idiom)) {
      (void)platform::Image::named(name);
    }
  });
  delegate_ = std::make_unique<AppDelegate>(AppEnvironment{settings, services_->platform, facebook_,
                                                           google_, pageCounter_, launchCounter_});
  application.onShutdown([services = services_.get()] {
    services->urlLoading.shutdown();
    services->dispatch.shutdown();
  });
  // A signal may come while start-up blocks the main thread in the device check: ending the
  // loads lets it go on to the event loop, which the signal then ends.
  application.onTerminationSignal(
      [services = services_.get()] { services->urlLoading.shutdown(); });
}

ApplicationProcess::~ApplicationProcess() {
  // In the members' own order, but by hand: what goes after the delegate (the alert presenter
  // among them) may still ask for its window and must find none rather than a destroyed one.
  if (picturePreload_.joinable()) picturePreload_.join();
  delegate_.reset();
}

platform::CodeFlowEnvironment ApplicationProcess::signInEnvironment(
    platform::Application& application) {
  return platform::CodeFlowEnvironment{services_->urlLoading, services_->scheduler,
                                       services_->browser,
                                       [&application](const platform::URL& url) {
                                         return application.openURL(url, kSignInRedirectSource);
                                       }};
}

bool ApplicationProcess::applicationDidFinishLaunchingWithOptions() {
  const bool launched = delegate_->applicationDidFinishLaunchingWithOptions();
  if (auto* window = delegate_->window()) {
    services_->networkActivityIndicator.setChangeCallback(
        [window](bool visible) { window->setNetworkActivityIndicatorVisible(visible); });
  }
  return launched;
}

bool ApplicationProcess::applicationOpenURLSourceApplicationAnnotation(
    const platform::URL& url, std::string_view sourceApplication,
    const std::optional<json::Value>& annotation) {
  return delegate_->applicationOpenURLSourceApplicationAnnotation(url, sourceApplication,
                                                                  annotation);
}

void ApplicationProcess::applicationDidReceiveMemoryWarning() {
  delegate_->applicationDidReceiveMemoryWarning();
}
void ApplicationProcess::applicationWillResignActive() { delegate_->applicationWillResignActive(); }
void ApplicationProcess::applicationDidEnterBackground() {
  delegate_->applicationDidEnterBackground();
}
void ApplicationProcess::applicationWillEnterForeground() {
  delegate_->applicationWillEnterForeground();
}
void ApplicationProcess::applicationDidBecomeActive() { delegate_->applicationDidBecomeActive(); }
void ApplicationProcess::applicationWillTerminate() { delegate_->applicationWillTerminate(); }

}  // namespace pellora
