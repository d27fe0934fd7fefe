#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/Value.h"
#include "platform/signin/SignInError.h"
#include "platform/ui/View.h"

namespace pellora::platform {

class Button;
class FacebookLoginView;
class Label;

/// What a login view reports, on the main thread.
class FacebookLoginViewDelegate {
 public:
  virtual ~FacebookLoginViewDelegate() = default;
  /// The view now shows a signed-in user.
  virtual void loginViewShowingLoggedInUser(FacebookLoginView& loginView) = 0;
  /// The signed-in user's information: "id", "name", "gender", "email" and "location" (an
  /// object with "id" and "name"), any of them possibly missing. Each time a session opens.
  virtual void loginViewFetchedUserInfo(FacebookLoginView& loginView, const json::Object& user) = 0;
  virtual void loginViewHandleError(FacebookLoginView& loginView, const SignInError& error) = 0;
};

/// The Facebook component's login view: a view whose subviews are its sign-in button (a Button
/// filling the view) and its caption (a Label over it), in that order. A tap on the button goes
/// to the component, which signs in when signed out and signs out when signed in.
class FacebookLoginView : public View {
  Q_OBJECT

 public:
  explicit FacebookLoginView(QWidget* parent = nullptr);
  ~FacebookLoginView() override;

  void setDelegate(std::weak_ptr<FacebookLoginViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  /// The delegate, or nothing when there is none or it is gone.
  [[nodiscard]] std::shared_ptr<FacebookLoginViewDelegate> delegate() const {
    return delegate_.lock();
  }

  void setReadPermissions(std::vector<std::string> permissions) {
    readPermissions_ = std::move(permissions);
  }
  [[nodiscard]] const std::vector<std::string>& readPermissions() const { return readPermissions_; }

  /// Set by the component: what a tap on the button does.
  void setTapHandler(std::function<void(FacebookLoginView&)> handler) {
    tapHandler_ = std::move(handler);
  }

  /// The component shows the session's state: the caption reads "Log out" when signed in,
  /// "Log in with Facebook" when not.
  void showSignedIn(bool signedIn);
  [[nodiscard]] bool showsSignedIn() const { return signedIn_; }

  [[nodiscard]] Button* button() const { return button_; }
  [[nodiscard]] Label* caption() const { return caption_; }

 private:
  Button* button_ = nullptr;
  Label* caption_ = nullptr;
  std::weak_ptr<FacebookLoginViewDelegate> delegate_;
  std::vector<std::string> readPermissions_;
  std::function<void(FacebookLoginView&)> tapHandler_;
  bool signedIn_ = false;
};

}  // namespace pellora::platform
