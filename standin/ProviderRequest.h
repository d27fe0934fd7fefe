#pragma once
// A request to a provider's stand-in, as the server hands it on: without any server type.

#include <string>
#include <string_view>

namespace pellora::standin {

struct ProviderRequest {
  /// "GET", "POST", …
  std::string method;
  /// The path, percent-encoded as it came ("/facebook/me").
  std::string path;
  /// The query as it came, without "?", undecoded.
  std::string query;
  std::string body;
  /// The Authorization header's value; empty when absent.
  std::string authorization;

  /// The access token the request carries: the query's access_token (decoded by the form
  /// rules), else the Authorization header's "Bearer" or "OAuth" credentials; empty when none.
  [[nodiscard]] std::string accessToken() const;
};

}  // namespace pellora::standin
