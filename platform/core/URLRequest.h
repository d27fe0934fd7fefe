#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellora::platform {

/// Where a load may follow a redirect. A redirect elsewhere fails the load.
enum class RedirectPolicy {
  /// Only within the request's own origin: the same scheme, host and port.
  SameOrigin,
  /// To any http or https URL, but never from https down to http.
  AnyHTTP,
};

/// What one load may take in and where it may go: a reply body that declares or brings more than
/// maximumBodySize bytes fails the load, and so does a redirect that redirectPolicy refuses.
struct LoadLimits {
  std::size_t maximumBodySize;
  RedirectPolicy redirectPolicy;
};

/// Requests to the service: replies of a few MB at most, and no redirect off the service.
inline constexpr LoadLimits kServiceLoadLimits{std::size_t{4} << 20, RedirectPolicy::SameOrigin};
/// Whole resources at URLs that the service names (icons), often on other hosts.
inline constexpr LoadLimits kResourceLoadLimits{std::size_t{4} << 20, RedirectPolicy::AnyHTTP};
/// Small replies: text reads, and the sign-in providers' answers.
inline constexpr LoadLimits kSmallLoadLimits{std::size_t{1} << 20, RedirectPolicy::SameOrigin};

/// An HTTP request as the application builds it. Only what the application sets is here: every
/// other property (time-out, cache policy, cookies) is the URL-loading system's default.
struct URLRequest {
  std::string url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headerFields;
  std::string body;
  /// What the load may take in and where it may be redirected; a request that is not to the
  /// service names its own.
  LoadLimits limits = kServiceLoadLimits;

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
