/*
 * Answers the provider's requests by method and path: authorization and consent go to flow_, while
 * token replies and user info are built here. flow_ and the code exchange work on the same
 * grants_, and the access token that token() hands out is the key userInfo() later looks up there.
 * setPublicBaseUrl has to run before tokens or profiles are served, because the picture addresses
 * in both begin with baseUrl_.
 */
#include "standin/GoogleProvider.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "standin/FormFields.h"
#include "standin/OAuthSecrets.h"
#include "standin/ProfilePicture.h"
#include "standin/ProviderAccounts.h"

namespace pellora::standin {
namespace {

using json = nlohmann::ordered_json;

// Only announced to the client: grantOf compares no times, so a token keeps working until it is
// revoked, its code is replayed or newer tokens push it out.
constexpr int kTokenLifetimeSeconds = 3599;
constexpr std::string_view kPicturePath = "/google/picture/";

Reply oauthError(int status, std::string_view error, std::string_view description) {
  return Reply::privateJson(status, json{{"error", error}, {"error_description", description}});
}

// User info errors nest code, message and status inside "error", while oauthError writes a flat
// pair of strings. A client parses the two shapes differently, so the helpers are not
// interchangeable.
Reply unauthenticated(std::string_view message) {
  return Reply::json(
      401, json{{"error", {{"code", 401}, {"message", message}, {"status", "UNAUTHENTICATED"}}}});
}

AuthorizationStyle googleStyle() {
  AuthorizationStyle style;
  style.providerName = "Google";
  style.consentPath = "/google/consent";
  style.deniedQuery = "error=access_denied";
  style.scopeInRedirect = true;
  // The list can be changed through the reference, but this check only refuses an empty one. An
  // unknown scope name passes.
  style.checkScopes = [](std::vector<std::string>& scopes) -> std::optional<std::string> {
    if (scopes.empty()) {
      return "Missing required parameter: scope";
    }
    return std::nullopt;
  };
  style.account = [](int account) {
    const GoogleAccount& user = googleAccount(account);
    return std::pair(user.name, user.email);
  };
  return style;
}

}  // namespace

// Members are built in the order the class declares them, so grants_ must stay declared before
// flow_, which receives it here.
GoogleProvider::GoogleProvider(platform::Scheduler& scheduler, ProviderSettings settings)
    : grants_(scheduler, settings.codeLifetimeSeconds, {"4/0A", "ya29.a0"}),
      flow_(googleStyle(), grants_, settings.autoConsent, settings.account),
      idTokenKey_(randomBase64(32)) {}

// Method and path must both match: a GET on the token path gives nothing, just like an unknown
// path.
std::optional<Reply> GoogleProvider::handle(const ProviderRequest& request) {
  const std::string_view path = request.path;
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  if (get && path == "/google/o/oauth2/v2/auth") {
    return flow_.authorize(request.query);
  }
  if (post && path == "/google/consent") {
    return flow_.answer(request.body);
  }
  if (post && path == "/google/token") {
    return token(request);
  }
  if (get && path == "/google/oauth2/v1/userinfo") {
    return userInfo(request);
  }
  if (get && path.starts_with(kPicturePath)) {
    // Everything after the prefix is taken as the id, so an extra path segment or file extension
    // makes the lookup fail.
    const GoogleAccount* user = googleAccountById(path.substr(kPicturePath.size()));
    if (user == nullptr) {
      return std::nullopt;
    }
    return ProfilePicture::reply(user->id, user->name);
  }
  if (post && path == "/google/test/revoke-tokens") {
    return Reply::json(200, json{{"revoked", grants_.revokeAll()}});
  }
  return std::nullopt;
}

Reply GoogleProvider::token(const ProviderRequest& request) {
  const FormFields form = FormFields::parse(request.body);
  const auto grantType = form.value("grant_type");
  if (!grantType) {
    return oauthError(400, "invalid_request", "Missing required parameter: grant_type");
  }
  if (*grantType != "authorization_code") {
    return oauthError(400, "unsupported_grant_type", "Invalid grant_type: " + *grantType);
  }
  // value() tells a missing field from an empty one: "code=" passes here and is turned down by the
  // exchange as unknown. code_verifier is not in the list; when left out it reaches the exchange
  // as empty text and ends in invalid_grant.
  for (const char* name : {"code", "client_id", "redirect_uri"}) {
    if (!form.value(name)) {
      return oauthError(400, "invalid_request", std::string("Missing required parameter: ") + name);
    }
  }
  // Desktop clients send a secret that Google does not treat as one: any value will do.
  if (!form.value("client_secret")) {
    return oauthError(400, "invalid_request", "client_secret is missing.");
  }
  const auto exchanged =
      grants_.exchange(form.valueOrEmpty("code"), form.valueOrEmpty("client_id"),
                       form.valueOrEmpty("redirect_uri"), form.valueOrEmpty("code_verifier"));
  if (const auto* fault = std::get_if<ExchangeFault>(&exchanged)) {
    // The faults that share invalid_grant look alike to the client. Naming each one, with no
    // default, lets the compiler warn when a new fault has no case.
    switch (*fault) {
      case ExchangeFault::WrongClient:
        return oauthError(401, "invalid_client", "Unauthorized");
      case ExchangeFault::WrongRedirect:
        return oauthError(400, "redirect_uri_mismatch", "Bad Request");
      case ExchangeFault::UnknownCode:
      case ExchangeFault::ExpiredCode:
      case ExchangeFault::UsedCode:
      case ExchangeFault::WrongVerifier:
        break;
    }
    return oauthError(400, "invalid_grant", "Bad Request");
  }
  const std::string& accessToken = std::get<std::string>(exchanged);
  // The exchange has just stored this token, hence no null check. The reference points into the
  // token table, so nothing may revoke or add tokens before the reply is built.
  const AuthorizationRequest& grant = *grants_.grantOf(accessToken);
  const GoogleAccount& user = googleAccount(grant.account);
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  // Times are whole seconds since the epoch, as JWT requires. The id token ends one second after
  // the announced access token lifetime: iat 1000 gives exp 1000 + 3599 + 1 = 4600.
  const json claims{{"iss", "https://accounts.google.com"},
                    {"azp", grant.clientId},
                    {"aud", grant.clientId},
                    {"sub", user.id},
                    {"email", user.email},
                    {"email_verified", true},
                    {"name", user.name},
                    {"picture", baseUrl_ + std::string(kPicturePath) + std::string(user.id)},
                    {"given_name", user.givenName},
                    {"family_name", user.familyName},
                    {"locale", user.locale},
                    {"iat", now},
                    {"exp", now + kTokenLifetimeSeconds + 1}};
  std::string scope;
  for (const std::string& part : grant.scopes) {
    // The space goes before each scope but the first, so "openid" and "email" become "openid
    // email" with nothing trailing.
    scope += (scope.empty() ? "" : " ") + part;
  }
  return Reply::privateJson(200, json{{"access_token", accessToken},
                                      {"expires_in", kTokenLifetimeSeconds},
                                      {"token_type", "Bearer"},
                                      {"scope", scope},
                                      {"id_token", signedJwt(claims, idTokenKey_)}});
}

Reply GoogleProvider::userInfo(const ProviderRequest& request) const {
  const std::string token = request.accessToken();
  if (token.empty()) {
    return unauthenticated(
        "Request is missing required authentication credential. Expected OAuth 2 access token, "
        "login cookie or other valid authentication credential.");
  }
  // Null covers a token never given, a revoked one and one pushed out of the table; the client
  // gets the same 401 for each.
  const AuthorizationRequest* grant = grants_.grantOf(token);
  if (grant == nullptr) {
    return unauthenticated("Request had invalid authentication credentials.");
  }
  const GoogleAccount& user = googleAccount(grant->account);
  // This endpoint says "id" and "verified_email" where the id token's claims say "sub" and
  // "email_verified"; clients look for each under its own name.
  return Reply::json(200,
                     json{{"id", user.id},
                          {"email", user.email},
                          {"verified_email", true},
                          {"name", user.name},
                          {"given_name", user.givenName},
                          {"family_name", user.familyName},
                          {"picture", baseUrl_ + std::string(kPicturePath) + std::string(user.id)},
                          {"gender", user.gender},
                          {"locale", user.locale}});
}

}  // namespace pellora::standin
