#pragma once
// The Facebook sign-in component of the running application: login views over the loopback code
// flow, the session opened from the Graph API's "me" and "me/permissions", the token kept in the
// system keyring, and profile pictures.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/core/Keyring.h"
#include "platform/core/TimeBoundKeyring.h"
#include "platform/json/Value.h"
#include "platform/signin/FacebookProfilePictureView.h"
#include "platform/signin/FacebookSignIn.h"
#include "platform/signin/FacebookSignInConfig.h"
#include "platform/signin/LoopbackCodeFlow.h"

namespace pellora::platform {

class FacebookSignInComponent final : public FacebookSignIn {
 public:
  /// The keyring key of the access token. Persisted: do not rename.
  static constexpr std::string_view kTokenKey = "facebook-access-token";

  /// Everything given is owned by the caller and outlives the component.
  FacebookSignInComponent(FacebookSignInConfig config, CodeFlowEnvironment environment,
                          Keyring& keyring);
  ~FacebookSignInComponent() override;
  FacebookSignInComponent(const FacebookSignInComponent&) = delete;
  FacebookSignInComponent& operator=(const FacebookSignInComponent&) = delete;

  /// A tap on the view's button signs in (with the view's read permissions, or "public_profile"
  /// and "email") when signed out, and signs out when signed in. On the next turn of the event
  /// loop, unless a sign-in runs, the session is reopened from the token in memory or in the
  /// keyring; its events follow as for any sign-in.
  FacebookLoginView* makeLoginView(std::vector<std::string> readPermissions) override;
  bool activeSessionIsOpen() const override { return session_.has_value(); }
  std::vector<std::string> activeSessionPermissions() const override;
  /// Takes the running sign-in's own redirect only.
  bool handleOpenURL(const URL& url, std::string_view sourceApplication) override;

  /// Fetches the picture of a user id from the Graph API, for profile picture views.
  [[nodiscard]] FacebookProfilePictureView::PictureLoader pictureLoader();

 protected:
  void registerViewClasses() override;

 private:
  struct Session {
    std::string token;
    json::Object user;
    std::vector<std::string> permissions;
  };
  /// How fetching the user with a token ended.
  struct Fetched {
    std::optional<Session> session;
    std::optional<SignInError> error;
    bool tokenRefused = false;  ///< the Graph API answered error code 190
  };
  struct UserFetch;

  void adopt(FacebookLoginView& view);
  void tapped(FacebookLoginView& view);
  void signIn(std::vector<std::string> permissions);
  void signOut();
  void closeSession();
  void forgetKeptToken();
  void reopen();
  void reopenWith(std::string token);
  /// Fetches the user and the granted permissions with token, for the sign-in attempt (0: a
  /// reopen), in place of any fetch before.
  void fetchUser(std::string token, std::uint64_t attempt, std::function<void(Fetched)> done);
  void stopFetching();
  void open(Session session, bool remember);
  void deliverError(const SignInError& error);
  void noteKeyringUnavailable();
  [[nodiscard]] std::vector<QPointer<FacebookLoginView>> liveViews();

  FacebookSignInConfig config_;
  CodeFlowEnvironment environment_;
  TimeBoundKeyring keyring_;
  LoopbackCodeFlow flow_;
  std::optional<Session> session_;
  // The session a sign-in fetched, opened when its attempt ends signed in.
  std::optional<std::pair<std::uint64_t, Session>> signedIn_;
  std::unique_ptr<UserFetch> fetch_;
  std::uint64_t lastFetch_ = 0;
  std::uint64_t reopening_ = 0;  // the reopen that may still open the session; 0 for none
  std::uint64_t lastReopen_ = 0;
  bool reopenPosted_ = false;
  bool keyringNoted_ = false;
  std::vector<QPointer<FacebookLoginView>> views_;
  QObject context_;  // pending calls die with the component
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pellora::platform
