#pragma once
// The application delegate: start-up with the device check, the choice of the first screen, the
// URL hand-off to the sign-in components and the memory warning.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "offers/PageCounter.h"
#include "platform/core/Platform.h"
#include "platform/signin/FacebookSignIn.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/system/ApplicationDelegate.h"
#include "platform/ui/Window.h"
#include "service/Settings.h"
#include "signin/LaunchCounter.h"

namespace pellora {

class LoginViewController;
class TipsTableClassViewController;

/// What start-up works with: the settings, the system, the sign-in components and the process's
/// page and launch counters, all owned by the caller and outliving the delegate.
struct AppEnvironment {
  const service::Settings& settings;
  platform::Platform& platform;
  platform::FacebookSignIn& facebook;
  platform::GoogleSignIn& google;
  offers::PageCounter& pageCounter;
  signin::LaunchCounter& launchCounter;
};

class AppDelegate final : public platform::ApplicationDelegate {
 public:
  explicit AppDelegate(AppEnvironment environment);
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  /// Start-up; always answers true, with the window key and visible.
  bool applicationDidFinishLaunchingWithOptions() override;
  bool CheckInternetConnection();
  /// Offers a handed-back URL to the Facebook component, then to the Google component.
  bool applicationOpenURLSourceApplicationAnnotation(
      const platform::URL& url, std::string_view sourceApplication,
      const std::optional<json::Value>& annotation) override;
  void clearApplicationCaches();
  void applicationDidReceiveMemoryWarning() override;
  void applicationWillResignActive() override {}
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
  void applicationDidBecomeActive() override {}
  void applicationWillTerminate() override {}

  [[nodiscard]] const std::shared_ptr<pellora::LoginViewController>& LoginViewController() const {
    return LoginViewController_;
  }
  void setLoginViewController(std::shared_ptr<pellora::LoginViewController> controller);
  [[nodiscard]] const std::optional<std::string>& gettingUDID() const { return gettingUDID_; }
  void setGettingUDID(std::optional<std::string> identifier) {
    gettingUDID_ = std::move(identifier);
  }
  [[nodiscard]] const std::optional<std::string>& recievingUDID() const { return recievingUDID_; }
  void setRecievingUDID(std::optional<std::string> identifier) {
    recievingUDID_ = std::move(identifier);
  }
  [[nodiscard]] const std::shared_ptr<TipsTableClassViewController>& tipsTableViewController()
      const {
    return tipsTableViewController_;
  }
  void setTipsTableViewController(std::shared_ptr<TipsTableClassViewController> controller);
  [[nodiscard]] platform::Window* window() const { return window_.get(); }
  void setWindow(std::unique_ptr<platform::Window> window);

 private:
  AppEnvironment environment_;
  // Declared in this order: the window goes last, after the screens it shows.
  std::unique_ptr<platform::Window> window_;
  std::shared_ptr<pellora::LoginViewController> LoginViewController_;
  std::optional<std::string> gettingUDID_;
  std::optional<std::string> recievingUDID_;
  std::shared_ptr<TipsTableClassViewController> tipsTableViewController_;
};

}  // namespace pellora
