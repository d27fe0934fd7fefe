#pragma once
// The application's JSON reader: exactly one object or array, at most 32 levels deep, strict
// RFC 8259 otherwise. Whole numbers keep their exact value, of any length; other numbers are
// doubles, and one beyond their range is refused. Anything else gives nothing and one log line
// that names the fault.

#include <optional>
#include <string>
#include <string_view>

#include "Value.h"

namespace pellora::json {

/// Deepest nesting that is read; one level more is refused.
inline constexpr int kMaximumDepth = 32;

struct ReadError {
  std::size_t offset = 0;  ///< byte offset at which the fault was found
  std::string message;     ///< names the fault, e.g. "nesting deeper than 32 levels"
};

/// The value of text, or the reason it is refused.
struct ReadResult {
  std::optional<Value> value;
  std::optional<ReadError> error;
};

/// Reads text without logging.
[[nodiscard]] ReadResult parse(std::string_view text);

/// Reads text; on refusal writes one log line of the reader's own naming the fault and gives
/// nothing.
[[nodiscard]] std::optional<Value> read(std::string_view text);

}  // namespace pellora::json
