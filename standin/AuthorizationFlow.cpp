/*
 * Takes a sign-in from the authorization request to the redirect that carries a code or a refusal.
 * authorize checks the query, then either parks the request in the grants and shows a consent
 * page, or under auto consent goes straight to decide. answer takes the parked request out again
 * by its consent id and ends in the same decide, so both ways build the redirect alike. Until
 * decide runs, every fault becomes a 400 page and nothing is sent to the redirect URI. The
 * provider's differences come from the style, whose checkScopes and account functions must be set,
 * as they are called without a test.
 */
#include "standin/AuthorizationFlow.h"

#include <algorithm>

#include <QString>
#include <QUrl>

#include "service/FormEncoding.h"
#include "standin/ConsentForm.h"
#include "standin/FormFields.h"
#include "standin/SitePages.h"

namespace pellora::standin {
namespace {

/// An S256 challenge: base64url of a SHA-256, 43 characters without padding.
bool isS256Challenge(std::string_view text) {
  // A SHA-256 has 256 bits and a base64url character carries 6, so 42.67 rounds up to 43
  // characters.
  return text.size() == 43 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

// Each character of separators splits by itself, and empty pieces are dropped. With ", " as
// separators, "email, user_gender" gives "email" at the comma, an empty piece at the space that is
// skipped, then "user_gender".
std::vector<std::string> splitScopes(std::string_view text, std::string_view separators) {
  std::vector<std::string> scopes;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of(separators);
    if (end != 0) {
      scopes.emplace_back(text.substr(0, end));
    }
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return scopes;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    // The separator is left out while the text is still empty, which would lose the place of a
    // leading empty part; splitScopes never yields one.
    text += (text.empty() ? "" : std::string(separator)) + part;
  }
  return text;
}

}  // namespace

// Keeps a reference to grants, which must outlive the flow.
AuthorizationFlow::AuthorizationFlow(AuthorizationStyle style, OAuthGrants& grants,
                                     AutoConsent autoConsent, int account)
    : style_(std::move(style)), grants_(grants), autoConsent_(autoConsent), account_(account) {}

bool AuthorizationFlow::isLoopbackRedirect(std::string_view uri) {
  const QUrl url(QString::fromUtf8(uri.data(), static_cast<qsizetype>(uri.size())),
                 QUrl::StrictMode);
  const QString host = url.host();
  // The port and path are free, since a desktop client listens where it can. A fragment is refused
  // because decide appends the query at the end of the URI, where it would become part of that
  // fragment. QUrl gives an IPv6 host without its brackets, hence "::1".
  return url.isValid() && url.scheme() == QLatin1String("http") && url.userInfo().isEmpty() &&
         !url.hasFragment() &&
         (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
          host == QLatin1String("::1"));
}

Reply AuthorizationFlow::authorize(std::string_view query) {
  const FormFields form = FormFields::parse(query);
  AuthorizationRequest request;
  request.clientId = form.valueOrEmpty("client_id");
  request.redirectUri = form.valueOrEmpty("redirect_uri");
  request.state = form.valueOrEmpty("state");
  request.codeChallenge = form.valueOrEmpty("code_challenge");
  request.scopes = splitScopes(form.valueOrEmpty("scope"), style_.scopeSeparators);
  request.account = account_;
  if (request.clientId.empty()) {
    return errorPage("invalid_client", "The request names no client_id.");
  }
  if (request.redirectUri.empty()) {
    return errorPage("invalid_request", "The request names no redirect_uri.");
  }
  // Must pass before decide can be reached, because decide redirects to this URI without looking
  // at it again.
  if (!isLoopbackRedirect(request.redirectUri)) {
    return errorPage("redirect_uri_mismatch",
                     "The redirect URI " + request.redirectUri +
                         " is not allowed: only http on 127.0.0.1, localhost or [::1] is.");
  }
  if (form.valueOrEmpty("response_type") != "code") {
    return errorPage("unsupported_response_type", "Only response_type=code is supported.");
  }
  if (!isS256Challenge(request.codeChallenge)) {
    return errorPage("invalid_request", "code_challenge is missing or not an S256 challenge.");
  }
  if (form.valueOrEmpty("code_challenge_method") != "S256") {
    return errorPage("invalid_request", "code_challenge_method must be S256.");
  }
  // Gets the scopes by reference and may add to them, so the consent page, the code and the
  // redirect built below all use the completed list.
  if (const auto scopeError = style_.checkScopes(request.scopes)) {
    return errorPage("invalid_scope", *scopeError);
  }
  if (autoConsent_ != AutoConsent::Off) {
    return decide(std::move(request), autoConsent_ == AutoConsent::Allow);
  }

  // These texts are copied out before the request is moved into awaitConsent; after that its
  // strings must not be read.
  const std::string clientId = SitePages::escapeHtml(request.clientId);
  const std::string scopes = SitePages::escapeHtml(joined(request.scopes, ", "));
  const ConsentForm consent{style_.consentPath, grants_.awaitConsent(std::move(request))};
  const std::string provider = SitePages::escapeHtml(style_.providerName);
  std::string content;
  content += "<h1>Sign in with " + provider + "</h1>\n";
  content += "<p>The application <strong>" + clientId + "</strong> asks to sign you in as</p>\n";
  const auto [name, email] = style_.account(account_);
  content += "<p class=\"account\"><strong>" + SitePages::escapeHtml(name) + "</strong> &lt;" +
             SitePages::escapeHtml(email) + "&gt;</p>\n";
  content += "<p>It will see: " + scopes + "</p>\n";
  content += consent.html();
  content += "<p class=\"muted\">A stand-in of " + provider + " on this machine.</p>\n";
  return Reply::html(200, SitePages::page(provider + " &middot; Sign in", content));
}

Reply AuthorizationFlow::answer(std::string_view body) {
  const auto answer = ConsentForm::readAnswer(body);
  // Taking the consent removes it from the waiting ones, so a second press of a button finds
  // nothing. A body that is no valid answer ends on the same page without touching the grants.
  std::optional<AuthorizationRequest> request =
      answer ? grants_.takeConsent(answer->consentId) : std::nullopt;
  if (!request) {
    return errorPage("invalid_request", "This sign-in was answered already or has expired.");
  }
  return decide(std::move(*request), answer->allow);
}

Reply AuthorizationFlow::decide(AuthorizationRequest request, bool allow) {
  // The redirect URI, the state and the joined scopes are all read before issueCode takes the
  // request by move. An empty state is left out instead of being sent back as an empty field.
  const std::string redirectUri = request.redirectUri;
  std::vector<service::FormField> fields;
  if (!request.state.empty()) {
    fields.push_back({"state", request.state});
  }
  std::string query;
  if (allow) {
    const std::string scope = joined(request.scopes, " ");
    fields.push_back({"code", grants_.issueCode(std::move(request))});
    if (style_.scopeInRedirect) {
      fields.push_back({"scope", scope});
    }
    query = service::formBody(fields);
  } else {
    // The style's refusal text is already in query form and is joined as it stands; only the state
    // goes through formBody. For Facebook with state "x1" the query ends in
    // "&error_reason=user_denied&state=x1".
    query = style_.deniedQuery;
    if (!fields.empty()) {
      query += '&';
      query += service::formBody(fields);
    }
  }
  const char* joiner = redirectUri.find('?') == std::string::npos ? "?" : "&";
  return Reply::redirect(redirectUri + joiner + query + style_.redirectSuffix);
}

// Escapes both texts itself, so callers pass them raw; escaping them beforehand would show the
// entities to the user.
Reply AuthorizationFlow::errorPage(std::string_view error, std::string_view detail) const {
  const std::string provider = SitePages::escapeHtml(style_.providerName);
  return Reply::html(
      400, SitePages::page(provider + " &middot; Error",
                           "<h1>" + provider + ": " + SitePages::escapeHtml(error) + "</h1>\n<p>" +
                               SitePages::escapeHtml(detail) + "</p>\n"));
}

}  // namespace pellora::standin
