#pragma once

#include <string>

#include "platform/signin/LoopbackCodeFlow.h"

namespace pellora::platform {

/// Where the Facebook component signs in and what as; the application fills it from its
/// settings.
struct FacebookSignInConfig {
  /// The Facebook application identifier (the OAuth client id).
  std::string appID;
  /// The login dialog, e.g. "https://www.facebook.com/v19.0/dialog/oauth".
  std::string authorizeURL;
  /// The code exchange, e.g. "https://graph.facebook.com/v19.0/oauth/access_token".
  std::string tokenURL;
  /// The Graph API's base for "me", "me/permissions" and pictures, without a trailing slash,
  /// e.g. "https://graph.facebook.com/v19.0".
  std::string graphBaseURL;
  CodeFlowSettings flow;
  /// How long a keyring call may take before the keyring counts as unavailable.
  double keyringSeconds = 10.0;
};

}  // namespace pellora::platform
