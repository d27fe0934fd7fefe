#pragma once
// application/x-www-form-urlencoded bodies, serialised by the WHATWG URL Standard's rules.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pellora::service {

/// One field of a form body. An absent value is sent as the empty text.
struct FormField {
  std::string name;
  std::optional<std::string> value;
};

/// Serialises one name or value: its UTF-8 bytes, keeping ASCII letters, digits and "*-._",
/// writing a space as '+' and every other byte as '%' and two upper-case hexadecimal digits.
/// The result is plain ASCII.
[[nodiscard]] std::string formURLEncode(std::string_view text);

/// The fields as "name=value" joined by '&', in the order given.
[[nodiscard]] std::string formBody(std::span<const FormField> fields);

}  // namespace pellora::service
