/*
 * Carries an authorization request through three tables: awaitConsent stores it under an id,
 * issueCode under a code, and a successful exchange copies it under an access token. takeConsent
 * removes what it returns, so a consent can be answered once. Used codes stay in their table,
 * which is how a second exchange is recognised and the token from the first withdrawn.
 */
#include "standin/OAuthGrants.h"

#include <algorithm>

#include "standin/OAuthSecrets.h"

namespace pellora::standin {
namespace {

constexpr std::size_t kRandomBytes = 30;

/// RFC 7636: 43 to 128 characters of A-Z, a-z, 0-9, "-", ".", "_" and "~".
bool isVerifier(std::string_view text) {
  return text.size() >= 43 && text.size() <= 128 &&
         std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '.' || c == '_' || c == '~';
         });
}

}  // namespace

template <typename Value>
void OAuthGrants::Table<Value>::add(std::string key, Value value) {
  // Keys erased from entries elsewhere stay in order until they reach the front, where erasing
  // them again does nothing. The limit therefore counts additions, not only live entries.
  order.push_back(key);
  entries.insert_or_assign(std::move(key), std::move(value));
  while (order.size() > kMaximumEntries) {
    entries.erase(order.front());
    order.pop_front();
  }
}

OAuthGrants::OAuthGrants(platform::Scheduler& scheduler, double codeLifetimeSeconds,
                         Formats formats)
    : scheduler_(scheduler),
      codeLifetimeSeconds_(codeLifetimeSeconds),
      formats_(std::move(formats)) {}

std::string OAuthGrants::awaitConsent(AuthorizationRequest request) {
  std::string id = randomBase64Url(kRandomBytes);
  consents_.add(id, std::move(request));
  return id;
}

std::optional<AuthorizationRequest> OAuthGrants::takeConsent(std::string_view id) {
  const auto it = consents_.entries.find(id);
  if (it == consents_.entries.end()) {
    return std::nullopt;
  }
  AuthorizationRequest request = std::move(it->second);
  consents_.entries.erase(it);
  return request;
}

std::string OAuthGrants::issueCode(AuthorizationRequest request) {
  std::string random;
  // Drawn again until the code holds both "+" and "/". A client that posts it without
  // percent-encoding has its "+" decoded to a space, and the code is then unknown.
  do {
    random = randomBase64(kRandomBytes);
  } while (random.find('+') == std::string::npos || random.find('/') == std::string::npos);
  std::string code = formats_.codePrefix + random;
  const bool bornExpired = codeLifetimeSeconds_ <= 0;
  codes_.add(code, Code{std::move(request), bornExpired, false, {}});
  if (!bornExpired) {
    // The scheduled call can outlive this object, so alive is tested before this is touched. The
    // code is looked up by key because its entry may have been pushed out meanwhile.
    scheduler_.performAfterDelay(
        codeLifetimeSeconds_, [this, alive = std::weak_ptr<char>(alive_), code] {
          if (alive.expired()) {
            return;
          }
          if (const auto it = codes_.entries.find(code); it != codes_.entries.end()) {
            it->second.expired = true;
          }
        });
  }
  return code;
}

std::variant<std::string, ExchangeFault> OAuthGrants::exchange(std::string_view code,
                                                               std::string_view clientId,
                                                               std::string_view redirectUri,
                                                               std::string_view verifier) {
  const auto it = codes_.entries.find(code);
  if (it == codes_.entries.end()) {
    return ExchangeFault::UnknownCode;
  }
  Code& entry = it->second;
  // If the first try failed, entry.token is still empty and the erase finds nothing.
  if (entry.used) {
    tokens_.entries.erase(entry.token);
    return ExchangeFault::UsedCode;
  }
  // Set before the other checks, so one try with a wrong client, redirect or verifier spends the
  // code. An expired code reports ExpiredCode once and UsedCode after that.
  entry.used = true;
  if (entry.expired) {
    return ExchangeFault::ExpiredCode;
  }
  if (!equalSecrets(entry.request.clientId, clientId)) {
    return ExchangeFault::WrongClient;
  }
  if (entry.request.redirectUri != redirectUri) {
    return ExchangeFault::WrongRedirect;
  }
  // A missing verifier arrives as empty text and fails the length rule, so no exchange succeeds
  // without one.
  if (!isVerifier(verifier) ||
      !equalSecrets(s256Challenge(verifier), entry.request.codeChallenge)) {
    return ExchangeFault::WrongVerifier;
  }
  entry.token = formats_.tokenPrefix + randomBase64Url(kRandomBytes);
  tokens_.add(entry.token, entry.request);
  return entry.token;
}

// The pointer is good only until the entry is erased, by revocation, replay or eviction.
const AuthorizationRequest* OAuthGrants::grantOf(std::string_view token) const {
  const auto it = tokens_.entries.find(token);
  return it == tokens_.entries.end() ? nullptr : &it->second;
}

// Codes and consents are left alone: an unused code can still be exchanged for a new token
// afterwards.
std::size_t OAuthGrants::revokeAll() {
  const std::size_t count = tokens_.entries.size();
  tokens_.entries.clear();
  tokens_.order.clear();
  return count;
}

}  // namespace pellora::standin
