#pragma once
// The Google sign-in component's shared sign-in object: its settings, sign-in, the
// authentication that a sign-in gives, and the hand-off of URLs that come back from the browser.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/URL.h"
#include "platform/json/Value.h"
#include "platform/signin/SignInError.h"

namespace pellora::platform {

/// The scope that asks for the user's Google+ sign-in.
inline constexpr std::string_view kGoogleScopePlusLogin =
    "https://www.googleapis.com/auth/plus.login";

/// What a successful sign-in gives: the user's e-mail address and the OAuth 2 access token.
struct GoogleAuthentication {
  std::string userEmail;
  std::string accessToken;

  /// The authentication as log lines show it: everything but its tokens.
  [[nodiscard]] std::string description() const;
};

class GoogleSignInDelegate {
 public:
  virtual ~GoogleSignInDelegate() = default;
  /// The end of a sign-in: the authentication and no error, or no authentication and an error.
  virtual void finishedWithAuth(const std::optional<GoogleAuthentication>& authentication,
                                const std::optional<SignInError>& error) = 0;
};

class GoogleSignIn {
 public:
  virtual ~GoogleSignIn() = default;

  void setClientID(std::string clientID) { clientID_ = std::move(clientID); }
  [[nodiscard]] const std::string& clientID() const { return clientID_; }
  void setScopes(std::vector<std::string> scopes) { scopes_ = std::move(scopes); }
  [[nodiscard]] const std::vector<std::string>& scopes() const { return scopes_; }
  void setShouldFetchGooglePlusUser(bool fetch) { shouldFetchGooglePlusUser_ = fetch; }
  [[nodiscard]] bool shouldFetchGooglePlusUser() const { return shouldFetchGooglePlusUser_; }
  void setShouldFetchGoogleUserEmail(bool fetch) { shouldFetchGoogleUserEmail_ = fetch; }
  [[nodiscard]] bool shouldFetchGoogleUserEmail() const { return shouldFetchGoogleUserEmail_; }
  void setDelegate(std::weak_ptr<GoogleSignInDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  [[nodiscard]] std::shared_ptr<GoogleSignInDelegate> delegate() const { return delegate_.lock(); }

  /// Starts a sign-in with the settings as they are now and returns at once. An attempt still
  /// running ends first. Every attempt ends once, later, in the delegate's finishedWithAuth (when
  /// there is a delegate by then).
  virtual void authenticate() = 0;
  /// How many sign-ins authenticate has started.
  [[nodiscard]] std::uint64_t attemptsStarted() const { return attemptsStarted_; }

  /// The authentication of the latest successful sign-in, or nothing.
  [[nodiscard]] const std::optional<GoogleAuthentication>& authentication() const {
    return authentication_;
  }

  /// Offered a handed-back URL that the Facebook component did not take; whether it took it.
  virtual bool handleURL(const URL& url, std::string_view sourceApplication,
                         const std::optional<json::Value>& annotation) = 0;

  /// Makes the component's view class "GoogleSignInButton" known to the interface-file reader.
  /// Safe to call more than once; every component calls it as it is made.
  void prepareViewClasses();

 protected:
  void noteAttemptStarted() { ++attemptsStarted_; }
  void setAuthentication(std::optional<GoogleAuthentication> authentication) {
    authentication_ = std::move(authentication);
  }
  [[nodiscard]] std::weak_ptr<const void> lifetime() const { return lifetime_; }

 private:
  std::string clientID_;
  std::vector<std::string> scopes_;
  bool shouldFetchGooglePlusUser_ = false;
  bool shouldFetchGoogleUserEmail_ = false;
  std::weak_ptr<GoogleSignInDelegate> delegate_;
  std::optional<GoogleAuthentication> authentication_;
  std::uint64_t attemptsStarted_ = 0;
  bool viewClassesPrepared_ = false;
  std::shared_ptr<const void> lifetime_ = std::make_shared<char>();
};

}  // namespace pellora::platform
