#pragma once
// The sign-in screen, shown at start-up for a device the service does not know: a Facebook
// login view, the Google sign-in button and the terms page; a sign-in leads to the sign-up,
// which presents the offer list.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "offers/PageCounter.h"
#include "platform/core/Platform.h"
#include "platform/core/URLConnectionDelegate.h"
#include "platform/json/Value.h"
#include "platform/signin/FacebookLoginView.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/signin/FacebookSignIn.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/signin/GoogleSignInButton.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WeakView.h"
#include "service/ScreenConnection.h"
#include "service/Settings.h"
#include "signin/LaunchCounter.h"

namespace pellora::platform {
class Window;
}  // namespace pellora::platform

namespace pellora {

/// What the sign-in screen works with, all owned by the caller and outliving the screen.
struct SignInEnvironment {
  const service::Settings& settings;
  platform::Platform& platform;
  platform::FacebookSignIn& facebook;
  platform::GoogleSignIn& google;
  offers::PageCounter& pageCounter;
  signin::LaunchCounter& launchCounter;
  /// The application delegate's window, on which the screen's activity indicator stands.
  std::function<platform::Window*()> applicationWindow;
};

class LoginViewController final : public platform::ViewController,
                                  public platform::FacebookLoginViewDelegate,
                                  public platform::GoogleSignInDelegate,
                                  public platform::URLConnectionDelegate,
                                  public platform::TextFieldDelegate {
 public:
  /// The permissions the screen's login view asks for.
  static const std::vector<std::string>& readPermissions();

  /// nibName empty: the interface file "LoginViewController".
  explicit LoginViewController(SignInEnvironment environment, std::string nibName = {});
  ~LoginViewController() override;

  void viewDidLoad() override;
  /// The return key of a text field whose delegate the screen is: its keyboard closes.
  bool textFieldShouldReturn(platform::TextField& textField) override;
  /// The terms page in the browser, or an alert when it cannot be opened.
  void TermsAction(platform::View* sender);
  /// Releases nothing.
  void didReceiveMemoryWarning() override;
  bool CheckInternetConnection();

  // The Facebook login view's events.
  void loginViewShowingLoggedInUser(platform::FacebookLoginView& loginView) override;
  void loginViewFetchedUserInfo(platform::FacebookLoginView& loginView,
                                const json::Object& user) override;
  void loginViewHandleError(platform::FacebookLoginView& loginView,
                            const platform::SignInError& error) override;

  // The Google road.
  /// Sets up the shared Google sign-in object for this screen and starts a sign-in.
  void LoginGooglePlus(platform::View* sender);
  void finishedWithAuth(const std::optional<platform::GoogleAuthentication>& authentication,
                        const std::optional<platform::SignInError>& error) override;

  // The sign-up.
  /// Collects the profile of the open Facebook session, else of the Google sign-ins, sends the
  /// sign-up and shows the activity indicator. A sign-up still loading is cancelled first.
  void myCustomAction();
  /// Shows a new gray spinner in the middle of the application's window, which leaves it 6
  /// seconds later.
  void Indicatorshow();
  /// Takes the newest spinner off and hides it, and turns the status bar's network-activity
  /// indicator off.
  void removeFromSuperview();

  // The sign-up's connection.
  void connectionDidReceiveResponse(platform::URLConnection& connection,
                                    const platform::URLResponse& response) override;
  void connectionDidReceiveData(platform::URLConnection& connection,
                                std::string_view data) override;
  void connectionDidFailWithError(platform::URLConnection& connection,
                                  const platform::URLError& error) override;
  void connectionDidFinishLoading(platform::URLConnection& connection) override;
  /// Never: the sign-up reply is not stored in the shared URL cache.
  bool connectionWillCacheResponse(platform::URLConnection& connection) override;

  // The properties.
  [[nodiscard]] const std::shared_ptr<platform::URLConnection>& connection() const {
    return connection_.connection();
  }
  [[nodiscard]] std::shared_ptr<const std::string> responsedata() const {
    return connection_.responsedata();
  }
  [[nodiscard]] platform::GoogleSignInButton* signInButton() const { return signInButton_; }
  void setSignInButton(platform::GoogleSignInButton* button) { signInButton_ = button; }
  /// A signed-in Facebook user; the screen itself neither sets nor reads it.
  [[nodiscard]] const std::optional<json::Object>& loggedInUser() const { return loggedInUser_; }
  void setLoggedInUser(std::optional<json::Object> user) { loggedInUser_ = std::move(user); }
  [[nodiscard]] platform::FacebookProfilePictureView* profilePic() const { return profilePic_; }
  void setProfilePic(platform::FacebookProfilePictureView* view) { profilePic_ = view; }

  // For tests and the screen's owner.
  [[nodiscard]] platform::FacebookLoginView* loginView() const { return loginview_; }
  /// The Google profiles collected, oldest first; nothing before the view has loaded.
  [[nodiscard]] const std::optional<std::vector<json::Object>>& googleProfiles() const {
    return gPlusData_;
  }
  [[nodiscard]] const std::optional<std::string>& network() const { return networkStr_; }
  [[nodiscard]] platform::ActivityIndicatorView* activityIndicator() const { return activityView_; }

 private:
  std::shared_ptr<LoginViewController> self();
  void presentOfferList(const std::optional<json::Value>& userID);
  void showAlert(std::string_view message);

  SignInEnvironment environment_;

  // The screen's fields.
  platform::WeakView<platform::FacebookLoginView> loginview_;
  std::optional<std::string> networkStr_;
  std::optional<std::vector<json::Object>> gPlusData_;
  service::ScreenConnection connection_;  // `connection` and `responsedata`
  platform::WeakView<platform::ActivityIndicatorView> activityView_;
  platform::WeakView<platform::GoogleSignInButton> signInButton_;  // outlet
  std::optional<json::Object> loggedInUser_;
  platform::WeakView<platform::FacebookProfilePictureView> profilePic_;  // outlet
};

}  // namespace pellora
