#pragma once
// Everything one run of the application owns, made once the toolkit is up and torn down before
// it goes: the system's pieces, the sign-in components, the page counter and the delegate.

#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "app/AppDelegate.h"
#include "offers/PageCounter.h"
#include "platform/core/DeviceProfile.h"
#include "platform/signin/FacebookSignInComponent.h"
#include "platform/signin/GoogleSignInComponent.h"
#include "platform/system/Application.h"
#include "platform/system/ApplicationDelegate.h"
#include "service/Settings.h"

namespace pellora {

class ApplicationProcess final : public platform::ApplicationDelegate {
 public:
  /// Makes the system's pieces, the sign-in components and the delegate, and registers their
  /// orderly stop with application: loads are aborted first, then the dispatch queues are
  /// drained and joined. The components hand the URLs that their sign-ins bring back to
  /// application.openURL, which gives them to the delegate like any returned URL.
  ApplicationProcess(const service::Settings& settings, platform::DeviceProfile device,
                     platform::Application& application);
  ~ApplicationProcess() override;
  ApplicationProcess(const ApplicationProcess&) = delete;
  ApplicationProcess& operator=(const ApplicationProcess&) = delete;

  bool applicationDidFinishLaunchingWithOptions() override;
  bool applicationOpenURLSourceApplicationAnnotation(
      const platform::URL& url, std::string_view sourceApplication,
      const std::optional<json::Value>& annotation) override;
  void applicationDidReceiveMemoryWarning() override;
  void applicationWillResignActive() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
  void applicationDidBecomeActive() override;
  void applicationWillTerminate() override;

  /// The application's own delegate: its window and screens, for tests that act on them.
  [[nodiscard]] AppDelegate& delegate() { return *delegate_; }

 private:
  struct Services;

  /// What both sign-in components sign in with; returned URLs go to application.openURL.
  platform::CodeFlowEnvironment signInEnvironment(platform::Application& application);

  // Destroyed in reverse: the delegate and its screens first, then what they used.
  std::unique_ptr<Services> services_;
  platform::FacebookSignInComponent facebook_;
  platform::GoogleSignInComponent google_;
  offers::PageCounter pageCounter_;
  signin::LaunchCounter launchCounter_;
  std::unique_ptr<AppDelegate> delegate_;
  // Decodes the first screen's pictures while start-up pauses; joined before anything goes.
  std::jthread picturePreload_;
};

}  // namespace pellora
