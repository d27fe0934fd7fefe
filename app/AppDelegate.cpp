/*
 * Runs start-up as one blocking sequence that ends with the first screen showing. The device's own
 * identifier goes out in the device-check request, the decoded reply goes to decideStartup, and
 * the decision makes either the offer list or the sign-in screen the window's root. The window,
 * both identifiers and the chosen controller stay in members for later callers. Returned URLs and
 * memory warnings are passed on to the components in environment_.
 */
#include "AppDelegate.h"

#include <utility>

#include "app/StartupDecision.h"
#include "offers/TipsTableClassViewController.h"
#include "platform/core/Log.h"
#include "platform/ui/Color.h"
#include "service/InternetCheck.h"
#include "service/ReplyDecoding.h"
#include "service/ServiceRequests.h"
#include "signin/LoginViewController.h"

namespace pellora {

namespace {

constexpr double kLaunchPause = 0.4;
// 4 × 1024 × 1024; the disk capacity below is 20 × 1024 × 1024.
constexpr std::size_t kURLCacheMemoryCapacity = 4194304;
constexpr std::size_t kURLCacheDiskCapacity = 20971520;

}  // namespace

AppDelegate::AppDelegate(AppEnvironment environment) : environment_(environment) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunchingWithOptions() {
  auto& platform = environment_.platform;
  const auto& settings = environment_.settings;

  platform.scheduler.sleepForTimeInterval(kLaunchPause);
  setWindow(std::make_unique<platform::Window>(platform.device, platform.scheduler));
  // Alerts look up the delegate's window, so it has to exist by now. The result is ignored:
  // without a connection, start-up still goes on to the device check.
  CheckInternetConnection();

  setRecievingUDID(platform.deviceIdentifier.identifier());
  platform::logLine("recievingUDID --> " + recievingUDID_.value_or("(null)"));

  platform.urlLoading.installSharedURLCache(kURLCacheMemoryCapacity, kURLCacheDiskCapacity);
  platform.networkActivityIndicator.setManagerEnabled(true);

  const auto request = service::makeDeviceCheckRequest(settings, *recievingUDID_);
  const auto body = platform.urlLoading.sendSynchronousRequest(request);
  const auto reply = service::decodeReply(service::ServiceRequestKind::DeviceCheck, body);

  auto decision = app::decideStartup(*recievingUDID_, reply);
  // Stored even when it differs from this device's identifier.
  setGettingUDID(decision.serviceIdentifier);
  platform::logLine("server response of UDID is -->" + gettingUDID_.value_or("(null)"));
  platform::logLine("jsonDic " + json::describe(reply));

  // A failed check, an unreadable reply and a different identifier all take the else branch.
  if (decision.recognised) {
    setTipsTableViewController(std::make_shared<TipsTableClassViewController>(
        settings, platform, environment_.pageCounter));
    tipsTableViewController_->setUserIDString(std::move(decision.userID));
    platform::logLine("tipsTableViewController.appdeldataArray is -->" +
                      json::describe(tipsTableViewController_->appdeldataArray()));
    window_->setRootViewController(tipsTableViewController_);
  } else {
    // The callback reads window_ at each call, so it also finds a window set later. It captures
    // this and must not be called once the delegate is gone.
    setLoginViewController(std::make_shared<pellora::LoginViewController>(SignInEnvironment{
        settings, platform, environment_.facebook, environment_.google, environment_.pageCounter,
        environment_.launchCounter, [this] { return window(); }}));
    window_->setRootViewController(LoginViewController_);
  }

  window_->setBackgroundColor(platform::Color::whiteColor());
  window_->makeKeyAndVisible();

  environment_.facebook.prepareViewClasses();
  // googleSignInConfig sets no client ID, so it is supplied here.
  environment_.google.setClientID(settings.googleStartupClientID);
  return true;
}

bool AppDelegate::CheckInternetConnection() {
  return service::CheckInternetConnection(environment_.platform.reachability,
                                          environment_.platform.alerts,
                                          environment_.settings.probeHost);
}

bool AppDelegate::applicationOpenURLSourceApplicationAnnotation(
    const platform::URL& url, std::string_view sourceApplication,
    const std::optional<json::Value>& annotation) {
  // The annotation goes to the Google component alone, whose answer is the result whenever
  // Facebook declines.
  if (environment_.facebook.handleOpenURL(url, sourceApplication)) return true;
  return environment_.google.handleURL(url, sourceApplication, annotation);
}

void AppDelegate::clearApplicationCaches() {
  environment_.platform.urlLoading.removeAllCachedResponses();
}

void AppDelegate::applicationDidReceiveMemoryWarning() { clearApplicationCaches(); }

void AppDelegate::setLoginViewController(std::shared_ptr<pellora::LoginViewController> controller) {
  LoginViewController_ = std::move(controller);
}

void AppDelegate::setTipsTableViewController(
    std::shared_ptr<TipsTableClassViewController> controller) {
  tipsTableViewController_ = std::move(controller);
}

void AppDelegate::setWindow(std::unique_ptr<platform::Window> window) {
  // Destroys the previous window, so pointers obtained earlier from window() must not be used
  // afterwards.
  window_ = std::move(window);
}

}  // namespace pellora
