#pragma once
// What a provider's stand-in has granted: consents waiting for an answer, codes and tokens.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/Scheduler.h"

namespace pellora::standin {

/// An authorization request that passed its checks: who asks, where the answer goes, for which
/// seeded user and scopes, under which PKCE challenge.
struct AuthorizationRequest {
  std::string clientId;
  std::string redirectUri;
  /// Empty when the request gave none.
  std::string state;
  std::string codeChallenge;
  std::vector<std::string> scopes;
  int account = 1;
};

/// Why a code exchange gave no token.
enum class ExchangeFault {
  UnknownCode,
  ExpiredCode,
  UsedCode,
  WrongClient,
  WrongRedirect,
  WrongVerifier
};

/// One provider's grants, in memory: they do not survive a restart, so every token a client
/// kept is unknown afterwards. Each table keeps only its newest entries (kMaximumEntries), so a
/// client that asks without end fills no memory. Main thread only.
class OAuthGrants {
 public:
  static constexpr std::size_t kMaximumEntries = 1024;

  /// How the provider's codes and tokens begin ("4/0A", "ya29.").
  struct Formats {
    std::string codePrefix;
    std::string tokenPrefix;
  };

  /// Codes expire on `scheduler`, codeLifetimeSeconds after they were issued (0: at once);
  /// the scheduler must outlive this.
  OAuthGrants(platform::Scheduler& scheduler, double codeLifetimeSeconds, Formats formats);

  /// Keeps a request until its consent page is answered; the id that the page's form carries.
  std::string awaitConsent(AuthorizationRequest request);
  /// Takes the waiting request of this id (a consent is answered once); nothing when unknown.
  std::optional<AuthorizationRequest> takeConsent(std::string_view id);

  /// A new single-use code for a granted request: the prefix and random base64 text that holds
  /// both "+" and "/".
  std::string issueCode(AuthorizationRequest request);

  /// Exchanges a code for a new token when it is known, unused, unexpired, and the client id,
  /// the redirect URI and the verifier's S256 challenge are the ones it was issued for. The
  /// first exchange uses the code whatever its outcome; using it again revokes its token too.
  std::variant<std::string, ExchangeFault> exchange(std::string_view code,
                                                    std::string_view clientId,
                                                    std::string_view redirectUri,
                                                    std::string_view verifier);

  /// The request that a token was granted for; null when it is unknown or revoked.
  [[nodiscard]] const AuthorizationRequest* grantOf(std::string_view token) const;
  /// Revokes every token in force; how many there were.
  std::size_t revokeAll();

 private:
  struct Code {
    AuthorizationRequest request;
    bool expired = false;
    bool used = false;
    std::string token;
  };
  template <typename Value>
  struct Table {
    std::map<std::string, Value, std::less<>> entries;
    std::deque<std::string> order;
    void add(std::string key, Value value);
  };

  platform::Scheduler& scheduler_;
  double codeLifetimeSeconds_;
  Formats formats_;
  Table<AuthorizationRequest> consents_;
  Table<Code> codes_;
  Table<AuthorizationRequest> tokens_;
  // Expiry calls that come after this is gone find the pointer expired and do nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace pellora::standin
