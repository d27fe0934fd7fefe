#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellora::platform {

/// An HTTP request as the application builds it. Only what the application sets is here: every
/// other property (time-out, cache policy, cookies) is the URL-loading system's default.
struct URLRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headerFields;
  std::string body;

  /// Adds value to the header field, after any value already there (joined by ", ").
  void addValueForHTTPHeaderField(std::string_view value, std::string_view field);
  /// The header field's value, or an empty text when the request has none.
  [[nodiscard]] std::string valueForHTTPHeaderField(std::string_view field) const;
};

struct URLResponse {
  std::string url;
  int statusCode = 0;
  std::vector<std::pair<std::string, std::string>> headerFields;
};

struct URLError {
  std::string description;
};

}  // namespace pellora::platform
