#pragma once
// The stand-in of Google's sign-in: authorization, consent, token, user info and pictures.

#include <optional>
#include <string>

#include "platform/core/Scheduler.h"
#include "standin/AuthorizationFlow.h"
#include "standin/OAuthGrants.h"
#include "standin/ProviderRequest.h"
#include "standin/ProviderSettings.h"
#include "standin/Reply.h"

namespace pellora::standin {

/// Serves, under /google, what a desktop client of Google's sign-in meets:
///   GET  /google/o/oauth2/v2/auth       the authorization endpoint and its consent page
///   POST /google/consent                the consent page's answer
///   POST /google/token                  the code exchange (form: grant_type, code, client_id,
///                                       client_secret, redirect_uri, code_verifier)
///   GET  /google/oauth2/v1/userinfo     the user's profile, for the token (access_token query
///                                       parameter or Authorization: Bearer)
///   GET  /google/picture/<id>           the seeded user's picture (PNG)
///   POST /google/test/revoke-tokens     a test aid: revokes every token given so far
/// with Google's reply shapes and errors.
class GoogleProvider {
 public:
  GoogleProvider(platform::Scheduler& scheduler, ProviderSettings settings);

  /// "http://127.0.0.1:<port>", which the user info's picture address starts with.
  void setPublicBaseUrl(std::string baseUrl) { baseUrl_ = std::move(baseUrl); }

  /// The reply to a request under /google; nothing for one it does not serve.
  [[nodiscard]] std::optional<Reply> handle(const ProviderRequest& request);

 private:
  [[nodiscard]] Reply token(const ProviderRequest& request);
  [[nodiscard]] Reply userInfo(const ProviderRequest& request) const;

  OAuthGrants grants_;
  AuthorizationFlow flow_;
  // Signs the id tokens; made anew by every run, so no key is built in.
  std::string idTokenKey_;
  std::string baseUrl_;
};

}  // namespace pellora::standin
