#pragma once

#include <string>

#include "platform/signin/LoopbackCodeFlow.h"

namespace pellora::platform {

/// Where the Google component signs in; the application fills it from its settings. The client
/// identifier is the shared sign-in object's own setting.
struct GoogleSignInConfig {
  /// e.g. "https://accounts.google.com/o/oauth2/v2/auth"
  std::string authorizeURL;
  /// e.g. "https://oauth2.googleapis.com/token"
  std::string tokenURL;
  /// Sent with the exchange when not empty. Google issues desktop clients a secret that it does
  /// not treat as one, but it is kept out of logs all the same.
  std::string clientSecret;
  /// The user-info endpoint's base ("https://www.googleapis.com"), asked for the e-mail address
  /// when the token reply has no ID token that gives it.
  std::string userInfoBaseURL;
  CodeFlowSettings flow;
};

}  // namespace pellora::platform
