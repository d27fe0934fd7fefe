#pragma once
// A sign-in provider for tests on loopback, on a thread of its own: the authorization endpoint
// (consent given or refused at once, answered by a redirect), the token endpoint (POST form or
// GET query, checking code, redirect and PKCE verifier, each code good once), the Graph API's
// "me", "me/permissions" and pictures, and the user info. Faults are set per test.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/net/LoopbackHTTPServer.h"

namespace pellora::testing {

class TestProvider {
 public:
  enum class Consent { Given, Refused };
  enum class TokenFault {
    None,
    Json400,      ///< 400 with {"error":"invalid_request",...}
    Html502,      ///< 502 with an HTML error page
    Closed,       ///< the connection closed without a reply
    ExpiredCode,  ///< 400 invalid_grant, as for a code that has expired
  };
  /// One visit to the authorization endpoint.
  struct Authorization {
    std::map<std::string, std::string> query;
  };

  TestProvider();

  [[nodiscard]] std::string authorizeURL() const { return server_.url("/authorize"); }
  [[nodiscard]] std::string tokenURL() const { return server_.url("/token"); }
  [[nodiscard]] std::string graphBaseURL() const { return server_.url("/graph"); }
  [[nodiscard]] std::string userInfoBaseURL() const { return server_.url(""); }

  void setConsent(Consent consent);
  void setTokenFault(TokenFault fault);
  /// The e-mail address put in an ID token of each token reply; nothing: no ID token.
  void setIDTokenEmail(std::optional<std::string> email);
  /// The user's e-mail address in the user info and in "me".
  void setUserEmail(std::string email);
  /// A token the token endpoint could have issued; the Graph API and user info take it.
  std::string issueToken();
  /// The Graph API and user info refuse the token from now on (error 190).
  void revoke(const std::string& token);

  [[nodiscard]] std::vector<Authorization> authorizations() const;
  [[nodiscard]] std::size_t tokenRequestCount() const;
  /// Every request, as the server saw it.
  [[nodiscard]] std::vector<WireRequest> requests() const { return server_.requests(); }
  /// Every code, token, verifier and state that passed through: what no log line may show.
  [[nodiscard]] std::vector<std::string> secretsSeen() const;

 private:
  struct Code {
    std::string challenge;
    std::string redirectURI;
    std::string clientID;
    bool used = false;
  };

  std::optional<std::string> answer(const WireRequest& request);
  std::string authorize(const std::map<std::string, std::string>& query);
  std::string token(const std::map<std::string, std::string>& form);
  std::string graph(const std::string& path, const WireRequest& request);
  std::string userInfo(const WireRequest& request);
  [[nodiscard]] bool tokenValid(const WireRequest& request) const;
  std::string newToken();

  mutable std::mutex mutex_;
  Consent consent_ = Consent::Given;
  TokenFault fault_ = TokenFault::None;
  std::optional<std::string> idTokenEmail_;
  std::string userEmail_ = "ada@example.com";
  std::map<std::string, Code> codes_;
  std::set<std::string> tokens_;
  std::vector<Authorization> authorizations_;
  std::vector<std::string> secrets_;
  std::size_t tokenRequests_ = 0;
  std::size_t issued_ = 0;
  std::string picture_;
  LoopbackHTTPServer server_;  // last: its thread stops before the state goes
};

}  // namespace pellora::testing
