#pragma once
// The fields of an application/x-www-form-urlencoded body.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellora::standin {

/// Name/value pairs decoded by the WHATWG URL Standard's form parser: the body is split on
/// "&", empty segments are skipped, each segment splits at its first "=" (no "=" gives an empty
/// value), "+" becomes a space and every "%" followed by two hexadecimal digits becomes that
/// byte; any other "%" stays as it is. Names and values are bytes as sent: usually UTF-8, but
/// nothing here checks that.
class FormFields {
 public:
  [[nodiscard]] static FormFields parse(std::string_view body);
  /// Whether every "%" of the body is followed by two hexadecimal digits: the parser keeps
  /// any other "%" as it is, which a strict reader takes for a broken body.
  [[nodiscard]] static bool escapesAreWellFormed(std::string_view body);

  /// The value of the first field with this exact name; nothing when there is none.
  [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
  /// The value of the first field with this name, or the empty text.
  [[nodiscard]] std::string valueOrEmpty(std::string_view name) const;

  [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& fields() const {
    return fields_;
  }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace pellora::standin
