/*
 * Runs a Google sign-in on top of the loopback code flow and reports its end to the delegate.
 * authenticate starts the flow, and the token reply arrives in tokenReceived, which takes the
 * e-mail address from the ID token or else asks the user-info endpoint. Either way the result is
 * parked in signedIn_ under its attempt number and the flow is told to finish. The flow then calls
 * completed, which stores the authentication and passes it on, or passes on an error.
 */
#include "GoogleSignInComponent.h"

#include <algorithm>
#include <utility>

#include <QByteArray>

#include "platform/core/FormURLEncoding.h"
#include "platform/json/JSONReader.h"
#include "platform/signin/PrivateLoad.h"
#include "platform/signin/ProviderErrorText.h"

namespace pellora::platform {
namespace {

/// The "email" claim of an ID token's payload, or nothing. The token came straight from the
/// token endpoint over the connection that redeemed the code, so it is taken as the provider's
/// word without checking its signature (OpenID Connect Core, 3.1.3.7).
std::optional<std::string> emailOfIDToken(const json::Object& reply) {
  const json::Value* idToken = reply.find("id_token");
  if (idToken == nullptr || idToken->asString() == nullptr) return std::nullopt;
  const std::string_view token = *idToken->asString();
  const std::size_t first = token.find('.');
  const std::size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // For "aa.bb.cc" the dots are at 2 and 5, so the payload is the 2 characters from 3, "bb". A
  // token with fewer than two dots has been turned away above.
  const std::string_view payload = token.substr(first + 1, second - first - 1);
  const auto decoded = QByteArray::fromBase64Encoding(
      QByteArray(payload.data(), static_cast<qsizetype>(payload.size())),
      QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals |
          QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  const std::optional<json::Value> claims =
      json::parse(std::string_view(decoded.decoded.constData(),
                                   static_cast<std::size_t>(decoded.decoded.size())))
          .value;
  const json::Value* email = claims ? claims->find("email") : nullptr;
  // An empty address counts as none, so that the caller goes on to ask the user-info endpoint.
  if (email == nullptr || email->asString() == nullptr || email->asString()->empty()) {
    return std::nullopt;
  }
  return *email->asString();
}

}  // namespace

// The members are initialised in the order the class declares them: environment_ copies the
// parameter before flow_ moves it away, and flow_ reads its settings from config_, not from the
// moved-from argument.
GoogleSignInComponent::GoogleSignInComponent(GoogleSignInConfig config,
                                             CodeFlowEnvironment environment)
    : config_(std::move(config)),
      environment_(environment),
      flow_(std::move(environment), config_.flow) {
  // Interface files may name the component's button, whichever is read first.
  prepareViewClasses();
}

GoogleSignInComponent::~GoogleSignInComponent() {
  if (userInfoLoad_) userInfoLoad_->cancel();
}

// Scopes set by the application come first. Duplicates and empty names are dropped, so "email" set
// by hand and also implied by the e-mail flag is asked for once.
std::vector<std::string> GoogleSignInComponent::requestedScopes() const {
  std::vector<std::string> scopes;
  const auto add = [&scopes](std::string_view scope) {
    if (!scope.empty() && std::find(scopes.begin(), scopes.end(), scope) == scopes.end()) {
      scopes.emplace_back(scope);
    }
  };
  for (const std::string& scope : this->scopes()) add(scope);
  if (shouldFetchGoogleUserEmail()) {
    add("openid");
    add("email");
  }
  if (shouldFetchGooglePlusUser()) add("profile");
  return scopes;
}

// Clears what an earlier attempt left before starting the flow, which ends that attempt as
// cancelled. The attempt is counted first, which is how the sign-in button notices that an action
// has already started one.
void GoogleSignInComponent::authenticate() {
  noteAttemptStarted();
  if (userInfoLoad_) std::exchange(userInfoLoad_, nullptr)->cancel();
  signedIn_.reset();
  std::string scope;
  for (const std::string& name : requestedScopes()) {
    if (!scope.empty()) scope += ' ';
    scope += name;
  }
  LoopbackCodeFlow::Request request{
      "Google",
      config_.authorizeURL,
      {{"client_id", clientID()}, {"scope", scope}},
      [this, clientID = clientID()](const LoopbackCodeFlow::Exchange& exchange) {
        // The client id was captured when the sign-in started, so changing the setting meanwhile
        // cannot make the exchange differ from the authorization request. OAuth also requires the
        // same redirect URI in both.
        std::vector<FormPair> form{
            {"grant_type", "authorization_code"}, {"code", exchange.code}, {"client_id", clientID}};
        if (!config_.clientSecret.empty()) form.emplace_back("client_secret", config_.clientSecret);
        form.emplace_back("redirect_uri", exchange.redirectURI);
        form.emplace_back("code_verifier", exchange.verifier);
        URLRequest token;
        token.url = config_.tokenURL;
        token.method = "POST";
        token.addValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        token.body = formURLEncodePairs(form);
        token.limits = kSmallLoadLimits;
        return token;
      }};
  flow_.start(
      std::move(request),
      [this](std::uint64_t attempt, const json::Object& reply) { tokenReceived(attempt, reply); },
      [this](std::uint64_t attempt, std::optional<SignInError> error) {
        completed(attempt, std::move(error));
      });
}

// The access token is read without checks because the flow calls this only after finding a
// non-empty "access_token" string in the reply.
void GoogleSignInComponent::tokenReceived(std::uint64_t attempt, const json::Object& reply) {
  const std::string accessToken = *reply.find("access_token")->asString();
  if (std::optional<std::string> email = emailOfIDToken(reply)) {
    signedIn_.emplace(attempt, GoogleAuthentication{std::move(*email), accessToken});
    flow_.finish(attempt, std::nullopt);
    return;
  }
  URLRequest request;
  request.url = config_.userInfoBaseURL + "/oauth2/v1/userinfo";
  request.limits = kSmallLoadLimits;
  // In a header rather than the query, where the token would travel in the URL.
  request.addValueForHTTPHeaderField("Bearer " + accessToken, "Authorization");
  auto load = startPrivateLoad(
      environment_.loading, request,
      [this, alive = std::weak_ptr<char>(alive_), attempt, accessToken](const LoadResult& result) {
        // The weak pointer is tested before any member is touched, as the load may report after
        // the component is gone.
        if (alive.expired()) return;
        userInfoLoad_.reset();
        const std::optional<json::Value> info = json::parse(result.body).value;
        const json::Value* email = info ? info->find("email") : nullptr;
        if (!result.isSuccess() || email == nullptr || email->asString() == nullptr) {
          const std::string detail =
              result.statusCode
                  ? " (HTTP " + std::to_string(*result.statusCode) + providerErrorSuffix(info) + ")"
                  : std::string(": no reply");
          // If the attempt has ended meanwhile, by its time limit for example, finish ignores the
          // outdated number.
          flow_.finish(attempt, SignInError{SignInError::Kind::Failed,
                                            "Google's user info gave no e-mail address" + detail});
          return;
        }
        signedIn_.emplace(attempt, GoogleAuthentication{*email->asString(), accessToken});
        flow_.finish(attempt, std::nullopt);
      });
  // The callback may already have run inside startPrivateLoad and finished the attempt; the handle
  // is kept only while there is still something to cancel.
  if (flow_.isRunning()) userInfoLoad_ = std::move(load);
}

void GoogleSignInComponent::completed(std::uint64_t attempt, std::optional<SignInError> error) {
  std::optional<GoogleAuthentication> authentication;
  // The number must match, so that a late completion of attempt 1 cannot take the authentication
  // made by attempt 2.
  if (signedIn_ && signedIn_->first == attempt) {
    authentication = std::move(signedIn_->second);
    signedIn_.reset();
  }
  if (!error && authentication) {
    // Stored before the delegate is called, so the delegate can already read it from this object.
    // A failed sign-in leaves the previous authentication in place.
    setAuthentication(std::move(authentication));
    if (auto target = delegate()) target->finishedWithAuth(this->authentication(), std::nullopt);
    return;
  }
  // Reached, for instance, when a newer authenticate cleared signedIn_ while this attempt's
  // completion was still queued.
  if (!error) error = SignInError{SignInError::Kind::Failed, "Google sign-in gave no user"};
  if (auto target = delegate()) target->finishedWithAuth(std::nullopt, error);
}

bool GoogleSignInComponent::handleURL(const URL& url, std::string_view sourceApplication,
                                      const std::optional<json::Value>& annotation) {
  (void)sourceApplication;
  (void)annotation;
  // The flow decides by its redirect URI and state alone; the source application and the
  // annotation play no part.
  return flow_.takeURL(url);
}

}  // namespace pellora::platform
