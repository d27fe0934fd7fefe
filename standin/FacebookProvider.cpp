/*
 * Routes a request by method and path to the login flow, the code exchange or a Graph reply. The
 * flow and the provider share one store of grants: consent puts a request there under a code, the
 * exchange trades the code for a token, and the Graph calls look the token up to learn the account
 * and its scopes. Those scopes decide which user fields a reply shows. Faults of the exchange and
 * the Graph calls come back as error JSON with status 400, while a request that matches no route
 * yields nothing.
 */
#include "standin/FacebookProvider.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "standin/FormFields.h"
#include "standin/OAuthSecrets.h"
#include "standin/ProfilePicture.h"
#include "standin/ProviderAccounts.h"

namespace pellora::standin {
namespace {

using json = nlohmann::ordered_json;

// Sixty days are 5184000 seconds, and this is 56 fewer. The number only goes into the exchange's
// reply; grants_ is not given it.
constexpr int kTokenLifetimeSeconds = 5183944;  // about 60 days, as Facebook's long-lived ones
constexpr std::string_view kPrefix = "/facebook";
constexpr std::array<std::string_view, 6> kPermissions{
    "public_profile", "email", "user_gender", "user_location", "user_friends", "user_photos"};

struct Field {
  std::string_view name;
  /// The permission without which the field is left out; empty for none.
  std::string_view permission;
};
// A field added here also needs its own branch in me(), whose last branch takes whatever is left
// to be the location.
constexpr std::array<Field, 5> kFields{{{"id", ""},
                                        {"name", ""},
                                        {"email", "email"},
                                        {"gender", "user_gender"},
                                        {"location", "user_location"}}};

Reply graphError(std::string_view message, int code, int subcode = 0) {
  json error{{"message", message}, {"type", "OAuthException"}, {"code", code}};
  // Zero means no subcode, and the key is then left out of the error altogether.
  if (subcode != 0) {
    error["error_subcode"] = subcode;
  }
  error["fbtrace_id"] = randomBase64Url(8);
  return Reply::privateJson(400, json{{"error", std::move(error)}});
}

/// The path after /facebook without its version segment ("/v19.0/me" → "/me"), or nothing for
/// a path outside /facebook.
std::optional<std::string_view> graphPath(std::string_view path) {
  // The slash test keeps out paths that merely begin alike, such as "/facebookish", and also the
  // bare "/facebook".
  if (!path.starts_with(kPrefix) || !path.substr(kPrefix.size()).starts_with("/")) {
    return std::nullopt;
  }
  path.remove_prefix(kPrefix.size());
  const std::size_t end = path.find('/', 1);
  // For "/v19.0/me" the second slash is at 6, so the segment is the 5 characters "v19.0", and
  // removing 6 characters leaves "/me".
  const std::string_view segment = path.substr(1, end == std::string_view::npos ? end : end - 1);
  const bool version = segment.size() >= 2 && segment.front() == 'v' &&
                       std::all_of(segment.begin() + 1, segment.end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  // A version with nothing after it is kept as the path, since there is no further slash to cut
  // at.
  if (version && end != std::string_view::npos) {
    path.remove_prefix(end);
  }
  return path;
}

bool granted(const AuthorizationRequest& grant, std::string_view permission) {
  // An empty permission marks a field that needs none, so id and name pass whatever the grant
  // holds.
  return permission.empty() ||
         std::find(grant.scopes.begin(), grant.scopes.end(), permission) != grant.scopes.end();
}

AuthorizationStyle facebookStyle() {
  AuthorizationStyle style;
  style.providerName = "Facebook";
  style.consentPath = "/facebook/consent";
  style.redirectSuffix = "#_=_";
  style.deniedQuery =
      "error=access_denied&error_code=200&error_description=Permissions+error"
      "&error_reason=user_denied";
  // A set of characters, not one separator: scopes may be parted by commas, spaces or both.
  style.scopeSeparators = ", ";
  // Collects every unknown scope before refusing, so the page names them all at once, and leaves
  // the list unchanged in that case.
  style.checkScopes = [](std::vector<std::string>& scopes) -> std::optional<std::string> {
    std::string unknown;
    for (const std::string& scope : scopes) {
      if (std::find(kPermissions.begin(), kPermissions.end(), scope) == kPermissions.end()) {
        unknown += (unknown.empty() ? "" : ", ") + scope;
      }
    }
    if (!unknown.empty()) {
      return "Invalid Scopes: " + unknown;
    }
    if (std::find(scopes.begin(), scopes.end(), "public_profile") == scopes.end()) {
      // Makes public_profile part of the grant itself: a request for "email" becomes
      // "public_profile, email" on the consent page and in the reply of /me/permissions.
      scopes.insert(scopes.begin(), "public_profile");
    }
    return std::nullopt;
  };
  style.account = [](int account) {
    const FacebookAccount& user = facebookAccount(account);
    return std::pair(user.name, user.email);
  };
  return style;
}

}  // namespace

// flow_ holds a reference to grants_, so grants_ must stay declared before it: members are built
// in declaration order and destroyed in reverse.
FacebookProvider::FacebookProvider(platform::Scheduler& scheduler, ProviderSettings settings)
    : grants_(scheduler, settings.codeLifetimeSeconds, {"AQ", "EAAG"}),
      flow_(facebookStyle(), grants_, settings.autoConsent, settings.account) {}

std::optional<Reply> FacebookProvider::handle(const ProviderRequest& request) {
  const bool get = request.method == "GET";
  const bool post = request.method == "POST";
  // The two POST paths are compared whole, before graphPath, so they take no version segment.
  if (post && request.path == "/facebook/consent") {
    return flow_.answer(request.body);
  }
  if (post && request.path == "/facebook/test/revoke-tokens") {
    return Reply::json(200, json{{"revoked", grants_.revokeAll()}});
  }
  // The result is a view into request.path, valid as long as the request is.
  const auto path = graphPath(request.path);
  if (!get || !path) {
    return std::nullopt;
  }
  if (*path == "/dialog/oauth") {
    return flow_.authorize(request.query);
  }
  if (*path == "/oauth/access_token") {
    return accessToken(request);
  }
  if (*path == "/me") {
    return me(request);
  }
  if (*path == "/me/permissions") {
    return permissions(request);
  }
  constexpr std::string_view kPicture = "/picture";
  if (path->ends_with(kPicture)) {
    // Drops the leading slash and the suffix: "/123/picture" has 12 characters, and 12 - 8 - 1
    // leaves the 3 of "123". An id of no seeded user falls through to no reply.
    const FacebookAccount* user =
        facebookAccountById(path->substr(1, path->size() - kPicture.size() - 1));
    if (user != nullptr) {
      return ProfilePicture::reply(user->id, user->name);
    }
  }
  return std::nullopt;
}

Reply FacebookProvider::accessToken(const ProviderRequest& request) {
  const FormFields query = FormFields::parse(request.query);
  // These checks name the first missing parameter, in this order. The code verifier has none of
  // its own; a missing one is passed on as an empty text for the exchange to judge.
  if (!query.value("client_id")) {
    return graphError("Missing client_id parameter.", 101);
  }
  if (!query.value("redirect_uri")) {
    return graphError("Missing redirect_uri parameter.", 191);
  }
  if (!query.value("code")) {
    return graphError("Missing code parameter.", 100);
  }
  const auto exchanged =
      grants_.exchange(query.valueOrEmpty("code"), query.valueOrEmpty("client_id"),
                       query.valueOrEmpty("redirect_uri"), query.valueOrEmpty("code_verifier"));
  // Each case returns. A new kind of fault needs a case here, or it would reach the std::get
  // below, which throws when the variant holds a fault.
  if (const auto* fault = std::get_if<ExchangeFault>(&exchanged)) {
    switch (*fault) {
      case ExchangeFault::UnknownCode:
        return graphError("Invalid verification code format.", 100);
      case ExchangeFault::ExpiredCode:
        return graphError("This authorization code has expired.", 100, 36007);
      case ExchangeFault::UsedCode:
        return graphError("This authorization code has been used.", 100, 36009);
      case ExchangeFault::WrongClient:
        return graphError("Error validating application. Invalid application ID.", 101);
      case ExchangeFault::WrongRedirect:
        return graphError(
            "Error validating verification code. Please make sure your redirect_uri is "
            "identical to the one you used in the OAuth dialog request",
            100, 36008);
      case ExchangeFault::WrongVerifier:
        return graphError("Invalid code verifier.", 100);
    }
  }
  return Reply::privateJson(200, json{{"access_token", std::get<std::string>(exchanged)},
                                      {"token_type", "bearer"},
                                      {"expires_in", kTokenLifetimeSeconds}});
}

std::variant<const AuthorizationRequest*, Reply> FacebookProvider::grantOf(
    const ProviderRequest& request) const {
  const std::string token = request.accessToken();
  if (token.empty()) {
    return graphError(
        "An active access token must be used to query information about the "
        "current user.",
        2500);
  }
  // The null case turns into an error reply here, so a pointer handed to the callers is never null
  // and they follow it without a test.
  const AuthorizationRequest* grant = grants_.grantOf(token);
  if (grant == nullptr) {
    return graphError("Invalid OAuth access token.", 190);
  }
  return grant;
}

Reply FacebookProvider::me(const ProviderRequest& request) const {
  auto grant = grantOf(request);
  if (auto* error = std::get_if<Reply>(&grant)) {
    return std::move(*error);
  }
  const AuthorizationRequest& grantOfToken = *std::get<const AuthorizationRequest*>(grant);
  const FacebookAccount& user = facebookAccount(grantOfToken.account);
  // Owns the text that rest and name point into, so it must live until the loop ends. Without a
  // fields parameter the reply has id and name.
  std::string fields = FormFields::parse(request.query).value("fields").value_or("id,name");
  json reply = json::object();
  std::string_view rest = fields;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view name = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    const auto field = std::find_if(kFields.begin(), kFields.end(),
                                    [name](const Field& f) { return f.name == name; });
    if (field == kFields.end()) {
      // One unknown name fails the whole call, even after valid ones. An empty name counts as
      // unknown too, so "id,,name" fails, while the trailing comma of "id," simply ends the loop.
      return graphError("(#100) Tried accessing nonexisting field (" + std::string(name) +
                            ") on node type (User)",
                        100);
    }
    if (!granted(grantOfToken, field->permission)) {
      continue;  // a declined field is simply missing
    }
    if (name == "id") {
      reply["id"] = user.id;
    } else if (name == "name") {
      reply["name"] = user.name;
    } else if (name == "email") {
      reply["email"] = user.email;
    } else if (name == "gender") {
      reply["gender"] = user.gender;
    } else {
      reply["location"] = json{{"id", user.locationId}, {"name", user.locationName}};
    }
  }
  // The JSON object keeps insertion order, so an id not asked for comes last: "email,name" without
  // the email permission gives name, then id.
  if (!reply.contains("id")) {
    reply["id"] = user.id;  // Graph always names the node
  }
  return Reply::privateJson(200, reply);
}

Reply FacebookProvider::permissions(const ProviderRequest& request) const {
  auto grant = grantOf(request);
  if (auto* error = std::get_if<Reply>(&grant)) {
    return std::move(*error);
  }
  json data = json::array();
  // Lists the scopes stored with the grant, so each is reported as granted; a refused sign-in
  // never gets a code and so has no list.
  for (const std::string& permission : std::get<const AuthorizationRequest*>(grant)->scopes) {
    data.push_back(json{{"permission", permission}, {"status", "granted"}});
  }
  return Reply::privateJson(200, json{{"data", std::move(data)}});
}

}  // namespace pellora::standin
