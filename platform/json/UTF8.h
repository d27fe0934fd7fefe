#pragma once

#include <cstddef>
#include <string_view>

namespace pellora::json {

/// The offset of the first byte that starts no well-formed UTF-8 sequence (RFC 3629: no overlong
/// form, no surrogate, nothing above U+10FFFF, no cut sequence), or npos when text is all
/// well-formed.
[[nodiscard]] std::size_t firstInvalidUTF8(std::string_view text);

[[nodiscard]] inline bool isValidUTF8(std::string_view text) {
  return firstInvalidUTF8(text) == std::string_view::npos;
}

}  // namespace pellora::json
