#pragma once
// application/x-www-form-urlencoded text by the WHATWG URL Standard's rules: form bodies and the
// queries of URLs that the application builds or reads.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellora::platform {

/// A name and its value, both as plain text (not encoded).
using FormPair = std::pair<std::string, std::string>;

/// Serialises one name or value: its UTF-8 bytes, keeping ASCII letters, digits and "*-._",
/// writing a space as '+' and every other byte as '%' and two upper-case hexadecimal digits.
/// The result is plain ASCII, safe in a form body and in a URL's query.
[[nodiscard]] std::string formURLEncode(std::string_view text);

/// The pairs as "name=value" joined by '&', in the order given.
[[nodiscard]] std::string formURLEncodePairs(std::span<const FormPair> pairs);

/// The pairs of a query or form body ("a=1&b=x%2Fy"), '+' read as a space and every "%XX" as
/// its byte; a pair without '=' has an empty value and empty pieces between '&' are skipped.
/// Nothing when a '%' is not followed by two hexadecimal digits.
[[nodiscard]] std::optional<std::vector<FormPair>> formURLDecodePairs(std::string_view text);

}  // namespace pellora::platform
