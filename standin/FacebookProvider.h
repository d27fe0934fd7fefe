#pragma once
// The stand-in of Facebook's login: the login dialog, consent, token exchange and Graph API.

#include <optional>
#include <string>
#include <variant>

#include "platform/core/Scheduler.h"
#include "standin/AuthorizationFlow.h"
#include "standin/OAuthGrants.h"
#include "standin/ProviderRequest.h"
#include "standin/ProviderSettings.h"
#include "standin/Reply.h"

namespace pellora::standin {

/// Serves, under /facebook, what a desktop client of Facebook Login meets (each Graph and
/// dialog path also with a version segment, "/facebook/v19.0/me", as Facebook takes both):
///   GET  /facebook/dialog/oauth            the login dialog and its consent page
///   POST /facebook/consent                 the consent page's answer
///   GET  /facebook/oauth/access_token      the code exchange (query: client_id, redirect_uri,
///                                          code, code_verifier)
///   GET  /facebook/me?fields=…             the user's fields that were granted
///   GET  /facebook/me/permissions          the permissions granted
///   GET  /facebook/<id>/picture            the seeded user's picture (PNG)
///   POST /facebook/test/revoke-tokens      a test aid: revokes every token given so far
/// The Graph calls take the token as access_token or as Authorization: Bearer or OAuth. The
/// permissions are public_profile (always granted), email, user_gender and user_location.
class FacebookProvider {
 public:
  FacebookProvider(platform::Scheduler& scheduler, ProviderSettings settings);

  /// The reply to a request under /facebook; nothing for one it does not serve.
  [[nodiscard]] std::optional<Reply> handle(const ProviderRequest& request);

 private:
  [[nodiscard]] Reply accessToken(const ProviderRequest& request);
  [[nodiscard]] Reply me(const ProviderRequest& request) const;
  [[nodiscard]] Reply permissions(const ProviderRequest& request) const;
  /// The grant of the request's token, or the Graph error to reply with.
  [[nodiscard]] std::variant<const AuthorizationRequest*, Reply> grantOf(
      const ProviderRequest& request) const;

  OAuthGrants grants_;
  AuthorizationFlow flow_;
};

}  // namespace pellora::standin
