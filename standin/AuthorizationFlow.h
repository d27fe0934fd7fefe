#pragma once
// The authorization endpoint and the consent page that both providers' stand-ins share.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/OAuthGrants.h"
#include "standin/Reply.h"
#include "standin/StandinOptions.h"

namespace pellora::standin {

/// What differs between the providers' authorization endpoints.
struct AuthorizationStyle {
  std::string providerName;
  /// Where the consent form posts ("/google/consent").
  std::string consentPath;
  /// Ends every redirect: Facebook's end in "#_=_".
  std::string redirectSuffix;
  /// The query of a refusal, before the state ("error=access_denied").
  std::string deniedQuery;
  /// Whether a redirect with a code also names the granted scope (Google's do).
  bool scopeInRedirect = false;
  /// The characters between scopes of the request.
  std::string scopeSeparators = " ";
  /// Checks the requested scopes and may complete them; an error text for the page, or nothing.
  std::function<std::optional<std::string>(std::vector<std::string>&)> checkScopes;
  /// The name and the e-mail address of a seeded user, which the consent page shows.
  std::function<std::pair<std::string_view, std::string_view>(int account)> account;
};

/// The authorization-code flow with PKCE up to the redirect back to the client. A request whose
/// client id or redirect URI is missing or not allowed gets an error page and no redirect, as
/// real providers refuse unregistered redirects; so does one with another response type, no
/// S256 challenge, or scopes the provider refuses. Only an http redirect URI on 127.0.0.1,
/// localhost or [::1] is allowed. Everything a page echoes is escaped.
class AuthorizationFlow {
 public:
  /// `account` is the seeded user that consent signs in.
  AuthorizationFlow(AuthorizationStyle style, OAuthGrants& grants, AutoConsent autoConsent,
                    int account);

  /// GET of the authorization endpoint (query: response_type=code, client_id, redirect_uri,
  /// scope, state, code_challenge, code_challenge_method=S256): the consent page, or at once
  /// the redirect that its Continue or Cancel would give under auto consent.
  [[nodiscard]] Reply authorize(std::string_view query);
  /// POST of the consent form: the redirect to the client with code and state, or with the
  /// provider's refusal and the state; an error page for a consent unknown or answered before.
  [[nodiscard]] Reply answer(std::string_view body);

  /// Whether text is an http URL on a loopback host, as a desktop client's redirect must be.
  [[nodiscard]] static bool isLoopbackRedirect(std::string_view uri);

 private:
  [[nodiscard]] Reply errorPage(std::string_view error, std::string_view detail) const;
  [[nodiscard]] Reply decide(AuthorizationRequest request, bool allow);

  AuthorizationStyle style_;
  OAuthGrants& grants_;
  AutoConsent autoConsent_;
  int account_;
};

}  // namespace pellora::standin
