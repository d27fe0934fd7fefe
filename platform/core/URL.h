#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellora::platform {

/// A URL made from text, or nothing when the text may not stand as a URL (RFC 3986: no blank,
/// no character outside printable ASCII, no '<', '>', '"', '{', '}', '|', '\\', '^', '`', and
/// every '%' followed by two hexadecimal digits).
class URL {
 public:
  [[nodiscard]] static std::optional<URL> withString(std::string_view text);

  [[nodiscard]] const std::string& absoluteString() const { return text_; }
  /// The scheme in lower case ("http"), or an empty text for a relative URL.
  [[nodiscard]] std::string scheme() const;
  [[nodiscard]] bool isHTTP() const;  ///< scheme http or https, with a host

 private:
  explicit URL(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

/// Percent-encodes text as one path segment: every byte but ASCII letters, digits and
/// "-._~" becomes %XX, so the result cannot add segments, a query or a fragment.
[[nodiscard]] std::string percentEncodePathSegment(std::string_view text);

}  // namespace pellora::platform
