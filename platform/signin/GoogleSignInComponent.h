#pragma once
// The Google sign-in component's shared sign-in object of the running application: sign-in over
// the loopback code flow, the e-mail address from the ID token or the user info. Google's tokens
// are kept in memory only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/URLConnection.h"
#include "platform/signin/GoogleSignIn.h"
#include "platform/signin/GoogleSignInConfig.h"
#include "platform/signin/LoopbackCodeFlow.h"

namespace pellora::platform {

class GoogleSignInComponent final : public GoogleSignIn {
 public:
  /// Everything given is owned by the caller and outlives the component.
  GoogleSignInComponent(GoogleSignInConfig config, CodeFlowEnvironment environment);
  ~GoogleSignInComponent() override;
  GoogleSignInComponent(const GoogleSignInComponent&) = delete;
  GoogleSignInComponent& operator=(const GoogleSignInComponent&) = delete;

  /// Signs in with the client id and the scopes as they are now: the scopes set, plus "openid"
  /// and "email" when the e-mail address is to be fetched, plus "profile" when the Google+ user
  /// is. A sign-in still running ends first, as cancelled.
  void authenticate() override;
  /// Takes the running sign-in's own redirect only.
  bool handleURL(const URL& url, std::string_view sourceApplication,
                 const std::optional<json::Value>& annotation) override;

  /// The scopes that authenticate() would ask for now, in order, each once.
  [[nodiscard]] std::vector<std::string> requestedScopes() const;

 private:
  void tokenReceived(std::uint64_t attempt, const json::Object& reply);
  void completed(std::uint64_t attempt, std::optional<SignInError> error);

  GoogleSignInConfig config_;
  CodeFlowEnvironment environment_;
  LoopbackCodeFlow flow_;
  // The authentication a sign-in made, given out when its attempt ends signed in.
  std::optional<std::pair<std::uint64_t, GoogleAuthentication>> signedIn_;
  std::shared_ptr<URLConnection> userInfoLoad_;
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pellora::platform
